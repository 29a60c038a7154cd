/*
 * Checks which file the reminder sound uses, which device type it is opened with, and that an
 * older sound is stopped before a new one starts. Every case runs between init() and cleanup(),
 * which give it a directory, database and settings of its own and put a fake in place of the real
 * sound device. The cases call the reminder functions with those settings and the program
 * directory, then read what the fake recorded. The last three bring the real device back, to see
 * that it refuses a missing file, keeps a path whole and answers quickly.
 */
#include "followups/ReminderSound.h"
#include "platform/SoundDevice.h"
#include "storage/Database.h"
#include "storage/SettingsService.h"
#include "support/TestEnvironment.h"
#include "support/TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <algorithm>
#include <functional>

using namespace tavrin;

namespace {

// Stands in for the sound device and keeps what a real one would be doing: which file each
// alias holds and whether it plays.
class FakeSoundDevice : public platform::SoundDevice
{
public:
    struct Channel
    {
        QUrl url;
        QString type;
        bool playing = false;
    };
    QHash<QString, Channel> channels;
    QList<QUrl> played; // every start of a sound, in order
    bool cutOffWithoutStop = false; // a playing sound was closed without being stopped
    bool openSucceeds = true;

    void stop(const QString& alias) override
    {
        // Asked first because operator[] would insert an empty channel for an unknown alias, and
        // the tests count the channels.
        if (channels.contains(alias))
            channels[alias].playing = false;
    }
    void close(const QString& alias) override
    {
        // value() gives a default channel, not playing, for an unknown alias, so closing one that
        // was never opened leaves the flag alone. Once set, the flag stays set until init()
        // replaces the fake.
        cutOffWithoutStop |= channels.value(alias).playing;
        channels.remove(alias);
    }
    bool open(const QString& path, const QString& type, const QString& alias) override
    {
        // An alias that is still held is refused, so playing twice under one alias works only when
        // the first channel is closed before the second open.
        if (!openSucceeds || channels.contains(alias))
            return false;
        channels.insert(alias, Channel{QUrl::fromLocalFile(path), type, false});
        return true;
    }
    bool play(const QString& alias) override
    {
        if (!channels.contains(alias))
            return false;
        // The fake knows no end of a sound: a channel plays until stop() is called, which lets a
        // test see a close in mid-sound.
        channels[alias].playing = true;
        played << channels[alias].url;
        return true;
    }
    QUrl source(const QString& alias) const override { return channels.value(alias).url; }

    bool anyPlaying() const
    {
        return std::any_of(channels.cbegin(), channels.cend(), [](const Channel& c) { return c.playing; });
    }
};

// Parent directories are made first, since QFile::open() does not create them. A failed check
// leaves only this helper; the calling test is marked as failed but runs on.
void write(const QString& path, const QByteArray& bytes = "ID3")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

void touch(const QString& path)
{
    write(path);
}

// A sound call must never hold the window up. A blocked player takes a whole second; the
// limit stays far below that but leaves room for a machine busy with parallel tests and the
// sanitizers (an idle machine answers in a few milliseconds).
constexpr qint64 kSoundCallLimitMs = 400;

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
    void secondPlayStopsTheFirst();
    void switchedOffPlaysNothingButStopStillStops();
    void failedOpenDoesNotPlay();
    void realDeviceStaysSilentWithoutAudio();
    void realDeviceGetsTheFileAsALocalUrl();
    void undecodableFileNeverBlocks();

private:
    QString program_;
    FakeSoundDevice fake_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<SettingsService> settings_;
};

void ReminderSoundTest::init()
{
    // Static, so the number goes on through the run: sound-1 for the first test, sound-2 for the
    // next. No test meets the files or settings of the one before.
    static int n = 0;
    const QString root = tavrin::test::TestEnvironment::instance().path(QStringLiteral("sound-%1").arg(++n));
    program_ = QDir(root).filePath(QStringLiteral("bin"));
    // The directory must exist for "bin/../assets" to resolve, which
    // shippedSoundIsFoundBesideTheProgram() depends on.
    QDir().mkpath(program_);
    AppPaths p;
    p.databasePath = QDir(root).filePath(QStringLiteral("book.sqlite3"));
    db_ = std::make_unique<Database>(p);
    QVERIFY(db_->open(nullptr));
    // Works on the handle of the open database, so it is made after open() and dropped before the
    // database in cleanup().
    settings_ = std::make_unique<SettingsService>(db_->handle());
    fake_ = FakeSoundDevice();
    platform::replaceSoundDevice(&fake_);
}

void ReminderSoundTest::cleanup()
{
    // Null puts the real device back, so that no pointer to fake_ stays behind once the test
    // object is gone.
    platform::replaceSoundDevice(nullptr);
    settings_.reset();
    db_.reset();
}

void ReminderSoundTest::shippedSoundIsFoundBesideTheProgram()
{
    // With neither file in place the answer is an empty string, not a path that leads nowhere.
    QCOMPARE(defaultReminderSoundPath(program_), QString());
    const QString upper = QDir(program_).filePath(QStringLiteral("../assets/reminder_sound.mp3"));
    touch(upper);
    QCOMPARE(defaultReminderSoundPath(program_), upper); // ".." kept as it stands
    const QString beside = QDir(program_).filePath(QStringLiteral("assets/reminder_sound.mp3"));
    // The copy in the program directory wins over the one in its parent. The parent's copy has to
    // be checked first, while this one is still missing.
    touch(beside);
    QCOMPARE(defaultReminderSoundPath(program_), beside);
}

void ReminderSoundTest::playsTheShippedFileThroughTheMpegDevice()
{
    const QString shipped = QDir(program_).filePath(QStringLiteral("assets/reminder_sound.mp3"));
    touch(shipped);
    // Nothing has been stored yet, so this also shows that the sound is on by default and the
    // shipped file is the fallback.
    playReminderSound(*settings_, program_);
    QCOMPARE(fake_.played, QList<QUrl>{QUrl::fromLocalFile(shipped)});
    QCOMPARE(fake_.channels.size(), 1);
    QCOMPARE(fake_.channels.cbegin()->type, QStringLiteral("mpegvideo"));
    QVERIFY(fake_.anyPlaying());
}

void ReminderSoundTest::chosenWavGoesToTheWaveDevice()
{
    // The upper-case suffix shows that the type is chosen regardless of case. In a URL the "#"
    // would begin a fragment, so the path must not be parsed as one.
    const QString chosen = QDir(program_).filePath(QStringLiteral("my bell #1.WAV"));
    touch(chosen);
    // The blanks around the path are dropped before it is stored; those inside the file name stay.
    setReminderSoundPath(*settings_, QStringLiteral("  ") + chosen + QStringLiteral(" "));
    QCOMPARE(settings_->getString(QStringLiteral("reminder_corner_sound_path_v1")).value_or(QString()), chosen);
    playReminderSound(*settings_, program_);
    QCOMPARE(fake_.played, QList<QUrl>{QUrl::fromLocalFile(chosen)});
    QCOMPARE(fake_.channels.cbegin()->type, QStringLiteral("waveaudio"));
}

void ReminderSoundTest::vanishedChoiceIsForgotten()
{
    const QString shipped = QDir(program_).filePath(QStringLiteral("assets/reminder_sound.mp3"));
    touch(shipped);
    setReminderSoundPath(*settings_, QDir(program_).filePath(QStringLiteral("gone.wav")));
    QCOMPARE(reminderSoundPath(*settings_, program_), shipped);
    // The default "x" makes a missing setting fail here: the key has to be present and hold an
    // empty string.
    QCOMPARE(settings_->getString(QStringLiteral("reminder_corner_sound_path_v1")).value_or(QStringLiteral("x")), QString());
}

void ReminderSoundTest::secondPlayStopsTheFirst()
{
    const QString shipped = QDir(program_).filePath(QStringLiteral("assets/reminder_sound.mp3"));
    touch(shipped);
    playReminderSound(*settings_, program_);
    playReminderSound(*settings_, program_);
    // The sound still playing is stopped before the next one starts, never cut off.
    QCOMPARE(fake_.played.size(), 2);
    QVERIFY(!fake_.cutOffWithoutStop);
    // One channel after two plays: the first was closed and not left open under another alias.
    QCOMPARE(fake_.channels.size(), 1);
    QVERIFY(fake_.anyPlaying());
}

void ReminderSoundTest::switchedOffPlaysNothingButStopStillStops()
{
    touch(QDir(program_).filePath(QStringLiteral("assets/reminder_sound.mp3")));
    playReminderSound(*settings_, program_);
    QVERIFY(fake_.anyPlaying());
    setReminderSoundEnabled(*settings_, false);
    QVERIFY(!isReminderSoundEnabled(*settings_));
    playReminderSound(*settings_, program_);
    // The count stays at 1, so the second call started nothing once the switch was off.
    QCOMPARE(fake_.played.size(), 1);
    stopReminderSound();
    QVERIFY(!fake_.anyPlaying());
    QVERIFY(!fake_.cutOffWithoutStop);
    // Stopping closes the channel as well, and the flag checked above shows that stop() came
    // before close().
    QVERIFY(fake_.channels.isEmpty());
}

void ReminderSoundTest::failedOpenDoesNotPlay()
{
    touch(QDir(program_).filePath(QStringLiteral("assets/reminder_sound.mp3")));
    fake_.openSucceeds = false;
    playReminderSound(*settings_, program_);
    QVERIFY(fake_.played.isEmpty());
}

void ReminderSoundTest::realDeviceStaysSilentWithoutAudio()
{
    platform::replaceSoundDevice(nullptr);
    platform::SoundDevice& device = platform::soundDevice();
    // The failed open leaves no alias behind, so play() fails too, and stop() and close() have to
    // cope with an alias they do not know.
    QVERIFY(!device.open(QDir(program_).filePath(QStringLiteral("missing.mp3")), QStringLiteral("mpegvideo"), QStringLiteral("t")));
    QVERIFY(!device.play(QStringLiteral("t")));
    device.stop(QStringLiteral("t"));
    device.close(QStringLiteral("t"));
}

void ReminderSoundTest::realDeviceGetsTheFileAsALocalUrl()
{
    platform::replaceSoundDevice(nullptr);
    platform::SoundDevice& device = platform::soundDevice();
    // Characters that mean something in a URL or a command stay part of the file name.
    const QString path = QDir(program_).filePath(QStringLiteral("提醒 #1 ?&%20.wav"));
    touch(path);
    const QString alias = QStringLiteral("url-test");
    // The file holds three bytes that are no wave data and still opens, so true does not mean that
    // the content can be played.
    QVERIFY(device.open(path, QStringLiteral("waveaudio"), alias));
    QCOMPARE(device.source(alias), QUrl::fromLocalFile(path));
    // The way back must give the same name: "%20" must not become a blank, and "#" or "?" must not
    // cut it short.
    QCOMPARE(device.source(alias).toLocalFile(), path);
    device.close(alias);
    QCOMPARE(device.source(alias), QUrl());
}

void ReminderSoundTest::undecodableFileNeverBlocks()
{
    platform::replaceSoundDevice(nullptr);
    const QString path = QDir(program_).filePath(QStringLiteral("assets/reminder_sound.mp3"));
    // The file exists, so its path is accepted, but 5000 times the letter z gives a decoder
    // nothing to play.
    write(path, QByteArray(5000, 'z'));
    QElapsedTimer clock;
    qint64 slowest = 0;
    // Keeps the slowest single call and not the sum, because one long call is what would freeze
    // the window. The waits in between are not timed.
    const auto timed = [&](const std::function<void()>& call) {
        clock.start();
        call();
        slowest = qMax(slowest, clock.elapsed());
    };
    timed([&] { playReminderSound(*settings_, program_); });
    QTest::qWait(300); // the player finds out that the file is no sound
    timed([&] { playReminderSound(*settings_, program_); });
    QTest::qWait(300);
    timed([] { stopReminderSound(); });
    // This play follows a stop, while the second one met a player that had not been stopped; both
    // ways in have to be quick.
    timed([&] { playReminderSound(*settings_, program_); });
    QTest::qWait(300);
    timed([] { stopReminderSound(); });
    QVERIFY2(slowest < kSoundCallLimitMs, qPrintable(QString::number(slowest)));
}

TAVRIN_TEST_MAIN(ReminderSoundTest)
#include "tst_remindersound.moc"
