#include "followups/ReminderSound.h"
#include "platform/SoundDevice.h"
#include "storage/Database.h"
#include "storage/SettingsService.h"
#include "support/TestEnvironment.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>

using namespace tavrin;

namespace {

// Stands in for the sound device and writes down every verb it is given.
class RecordingSoundDevice : public platform::SoundDevice
{
public:
    QStringList calls;
    bool openSucceeds = true;
    void stop(const QString& alias) override { calls << QStringLiteral("stop ") + alias; }
    void close(const QString& alias) override { calls << QStringLiteral("close ") + alias; }
    bool open(const QString& path, const QString& type, const QString& alias) override
    {
        calls << QStringLiteral("open %1|%2|%3").arg(path, type, alias);
        return openSucceeds;
    }
    bool play(const QString& alias) override
    {
        calls << QStringLiteral("play ") + alias;
        return true;
    }
};

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("ID3");
}

const QString kStop = QStringLiteral("stop tavrin_reminder_snd");
const QString kClose = QStringLiteral("close tavrin_reminder_snd");
const QString kPlay = QStringLiteral("play tavrin_reminder_snd");

} // namespace

class ReminderSoundTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void shippedSoundIsFoundBesideTheProgram();
    void playsTheShippedFileThroughTheMpegDevice();
    void chosenWavGoesToTheWaveDevice();
    void vanishedChoiceIsForgotten();
    void switchedOffSendsNothingButStopStillStops();
    void failedOpenDoesNotPlay();
    void realDeviceStaysSilentWithoutAudio();

private:
    QString program_;
    RecordingSoundDevice recorder_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<SettingsService> settings_;
};

void ReminderSoundTest::init()
{
    static int n = 0;
    const QString root = tavrin::test::TestEnvironment::instance().path(QStringLiteral("sound-%1").arg(++n));
    program_ = QDir(root).filePath(QStringLiteral("bin"));
    QDir().mkpath(program_);
    AppPaths p;
    p.databasePath = QDir(root).filePath(QStringLiteral("book.sqlite3"));
    db_ = std::make_unique<Database>(p);
    QVERIFY(db_->open(nullptr));
    settings_ = std::make_unique<SettingsService>(db_->handle());
    recorder_.calls.clear();
    recorder_.openSucceeds = true;
    platform::replaceSoundDevice(&recorder_);
}

void ReminderSoundTest::cleanup()
{
    platform::replaceSoundDevice(nullptr);
    settings_.reset();
    db_.reset();
}

void ReminderSoundTest::shippedSoundIsFoundBesideTheProgram()
{
    QCOMPARE(defaultReminderSoundPath(program_), QString());
    const QString upper = QDir(program_).filePath(QStringLiteral("../assets/reminder_sound.mp3"));
    touch(upper);
    QCOMPARE(defaultReminderSoundPath(program_), upper); // ".." kept as it stands
    const QString beside = QDir(program_).filePath(QStringLiteral("assets/reminder_sound.mp3"));
    touch(beside);
    QCOMPARE(defaultReminderSoundPath(program_), beside);
}

void ReminderSoundTest::playsTheShippedFileThroughTheMpegDevice()
{
    const QString shipped = QDir(program_).filePath(QStringLiteral("assets/reminder_sound.mp3"));
    touch(shipped);
    playReminderSound(*settings_, program_);
    QCOMPARE(recorder_.calls, (QStringList{kStop, kClose, QStringLiteral("open %1|mpegvideo|tavrin_reminder_snd").arg(shipped), kPlay}));
}

void ReminderSoundTest::chosenWavGoesToTheWaveDevice()
{
    const QString chosen = QDir(program_).filePath(QStringLiteral("my bell.WAV"));
    touch(chosen);
    setReminderSoundPath(*settings_, QStringLiteral("  ") + chosen + QStringLiteral(" "));
    QCOMPARE(settings_->getString(QStringLiteral("reminder_corner_sound_path_v1")).value_or(QString()), chosen);
    playReminderSound(*settings_, program_);
    QCOMPARE(recorder_.calls.value(2), QStringLiteral("open %1|waveaudio|tavrin_reminder_snd").arg(chosen));
}

void ReminderSoundTest::vanishedChoiceIsForgotten()
{
    const QString shipped = QDir(program_).filePath(QStringLiteral("assets/reminder_sound.mp3"));
    touch(shipped);
    setReminderSoundPath(*settings_, QDir(program_).filePath(QStringLiteral("gone.wav")));
    QCOMPARE(reminderSoundPath(*settings_, program_), shipped);
    QCOMPARE(settings_->getString(QStringLiteral("reminder_corner_sound_path_v1")).value_or(QStringLiteral("x")), QString());
}

void ReminderSoundTest::switchedOffSendsNothingButStopStillStops()
{
    touch(QDir(program_).filePath(QStringLiteral("assets/reminder_sound.mp3")));
    setReminderSoundEnabled(*settings_, false);
    QVERIFY(!isReminderSoundEnabled(*settings_));
    playReminderSound(*settings_, program_);
    QVERIFY(recorder_.calls.isEmpty());
    stopReminderSound();
    QCOMPARE(recorder_.calls, (QStringList{kStop, kClose}));
}

void ReminderSoundTest::failedOpenDoesNotPlay()
{
    touch(QDir(program_).filePath(QStringLiteral("assets/reminder_sound.mp3")));
    recorder_.openSucceeds = false;
    playReminderSound(*settings_, program_);
    QCOMPARE(recorder_.calls.size(), 3);
    QVERIFY(!recorder_.calls.contains(kPlay));
}

void ReminderSoundTest::realDeviceStaysSilentWithoutAudio()
{
    platform::replaceSoundDevice(nullptr);
    platform::SoundDevice& device = platform::soundDevice();
    QVERIFY(!device.open(QDir(program_).filePath(QStringLiteral("missing.mp3")), QStringLiteral("mpegvideo"), QStringLiteral("t")));
    QVERIFY(!device.play(QStringLiteral("t")));
    device.stop(QStringLiteral("t"));
    device.close(QStringLiteral("t"));
}

TAVRIN_TEST_MAIN(ReminderSoundTest)
#include "tst_remindersound.moc"
