/*
 * Drives the user centre page inside a real main window and checks its avatar upload, user name,
 * password and layout behaviour, along with the crop canvas and avatar helpers it relies on. Each
 * page test clicks the real buttons, while installed handlers answer prompts, file choices and
 * modal dialogs from values queued beforehand, so answers must be in place before the click.
 * Results are then read back from the settings database, the saved files, the recorded prompts and
 * the window's widgets. One application context serves the whole run, so init() resets stored
 * state and builds a new window before each test, and cleanup() takes the window and handlers down
 * again.
 */
#include "app/AppContext.h"
#include "common/DeviceCode.h"
#include "settings/AvatarFiles.h"
#include "settings/gui/AvatarCropCanvas.h"
#include "settings/gui/AvatarCropDialog.h"
#include "settings/gui/AvatarPicture.h"
#include "settings/gui/SettingsPage.h"
#include "settings/gui/UserCenterPage.h"
#include "shell/AccessGuard.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "support/gui/WidgetTestMain.h"
#include "SettingsGuiTestSupport.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The three colours lie far apart in at least one channel (red and green differ by 170 in the red
// channel), so near() can tell them apart even after scaling has blurred a picture.
const QColor kRed(200, 30, 30);
const QColor kGreen(30, 160, 60);
const QColor kBlue(30, 60, 200);

// 1000 x 500: red left quarter, green middle half, blue right quarter, so the central
// 500 x 500 square is all green.
QImage stripedPicture()
{
    // RGB32 has no transparency, so alpha found in a saved avatar comes from the crop code and not
    // from this source picture.
    QImage image(1000, 500, QImage::Format_RGB32);
    for (int x = 0; x < image.width(); ++x) {
        // The limits are half open: x = 249 is the last red column, 250 the first green, 749 the
        // last green and 750 the first blue. A crop that is off by more than a pixel or so
        // therefore picks up a wrong colour at its side.
        const QColor c = x < 250 ? kRed : x < 750 ? kGreen : kBlue;
        for (int y = 0; y < image.height(); ++y)
            image.setPixelColor(x, y, c);
    }
    return image;
}

// Compares channel by channel with a difference of at most 11, which absorbs the rounding of
// smooth scaling. Alpha is ignored, so tests that care about transparency check it separately.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 && std::abs(a.blue() - b.blue()) < 12;
}

// Turns the wheel by whole notches over the middle of the widget: positive counts turn forward,
// negative ones backward, and zero sends nothing.
void wheel(QWidget* target, int notches)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    for (int i = 0; i < std::abs(notches); ++i) {
        // Qt reports wheel angles in eighths of a degree, so 120 is one 15 degree notch. One event
        // per notch makes the canvas apply its zoom step and its limits separately for each of
        // them.
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent() delivers at once and returns after the widget has handled the event, so the
        // event can live on the stack and callers can read the new zoom straight away.
        QCoreApplication::sendEvent(target, &event);
    }
}

// Plays a left-button drag as press, one jump and release. The events go directly to the widget,
// so the end point may lie far outside it, which the tests use to push a picture against its
// limit.
void drag(QWidget* target, const QPoint& from, const QPoint& to)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), target->mapToGlobal(QPointF(from)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    // A move is not caused by a button, so the button argument is NoButton while the set of held
    // buttons contains the left one. The held set is what marks this move as part of a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), target->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    // The release names the left button as its cause, and the held set is already empty because it
    // describes the state after the event.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), target->mapToGlobal(QPointF(to)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

} // namespace

class UserCenterTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase() once, then init() and cleanup() around each test function, and
    // around each row where a _data function supplies rows. Rows therefore do not see each other's
    // window or queued answers.
    void initTestCase();
    void init();
    void cleanup();

    void cropGeometry();
    void wheelZoomStaysBetweenOneAndEight_data();
    void wheelZoomStaysBetweenOneAndEight();
    void dragStopsAtThePictureEdge();
    void onePixelPictureFillsTheAvatar();
    void roundPixmap();
    void avatarFileNamePerBook_data();
    void avatarFileNamePerBook();
    void avatarFileNameOfAnOddId();

    void uploadCropsAndShowsTheRoundAvatar();
    void draggedAndZoomedCropIsSaved();
    void avatarOfAnotherBookHasItsOwnFile();
    void cancelledOrUnreadablePictureChangesNothing();
    void webpPictureOpens();
    void clearKeepsTheFile();
    void otherInformation();
    void userNameSave();
    void embeddedLayout();
    void passwordChangeAlwaysAsksTheCurrentOne_data();
    void passwordChangeAlwaysAsksTheCurrentOne();
    void passwordWithoutOneGoesStraightToTheNewOne();

private:
    // Looks the page up in the current window each time, because init() replaces the window and a
    // stored pointer would dangle.
    UserCenterPage* userCenter() const { return window_->findChild<UserCenterPage*>(); }
    // Reads the value from the database file and not through ctx_.settings, so a check proves that
    // the value was really stored. A key with no value yields "<missing>", which keeps it distinct
    // from a stored empty string.
    QString setting(const QString& key) const
    {
        return storedSetting(ctx_.paths.databasePath, key).value_or(QStringLiteral("<missing>"));
    }
    void answerCrop(std::function<void(AvatarCropDialog*)> step);
    QString writePicture(const QString& name, const QImage& image, const char* format = "PNG");

    // Lives for the whole run, so changes to its settings or paths carry over into later tests
    // unless init() or the test itself undoes them. It is declared before window_, which holds on
    // to it, and is thus destroyed after it.
    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
    // Answers modal dialogs through onDialog and lists in seen what appeared. Prompts that go
    // through the installed prompt handler end up in prompts_ instead.
    std::unique_ptr<ModalAnswers> modals_;
    // Holds the source pictures, apart from the avatar folder the page writes to. The folder of
    // one test stays until the next init() replaces it.
    std::unique_ptr<QTemporaryDir> pictures_;
    QList<PromptRecord> prompts_;
    QList<PromptRecord> textPrompts_;
    QStringList textAnswers_; // typed into the next text prompts; none left: cancel
    // Returned by the file dialog handler; an empty string stands for a cancelled dialog.
    QString chosenFile_;
};

// Opens the shared context and stores the name that userNameSave() expects to find. If either
// check fails, Qt Test runs none of the test functions.
void UserCenterTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
}

void UserCenterTest::init()
{
    prompts_.clear();
    textPrompts_.clear();
    textAnswers_.clear();
    chosenFile_.clear();
    pictures_ = std::make_unique<QTemporaryDir>();
    // Records the prompt and answers it the way pressing Enter would: with its default button, or
    // with Ok if it has none. With no default set, a test that expects silence can simply check
    // that prompts_ is empty.
    setPromptHandler([this](const PromptRecord& r) {
        prompts_ << r;
        return r.defaultButton == QMessageBox::NoButton ? QMessageBox::Ok : r.defaultButton;
    });
    // Hands out the queued answers in order, one per prompt. Returning false with nothing queued
    // means the user cancelled, which differs from confirming an empty text.
    setTextPromptHandler([this](const PromptRecord& r, QString* answer) {
        textPrompts_ << r;
        if (textAnswers_.isEmpty())
            return false;
        *answer = textAnswers_.takeFirst();
        return true;
    });
    setFileDialogHandler([this](const FileDialogRequest&) { return chosenFile_; });
    // The avatar path, password hash and skip date are emptied before the window is built, so the
    // window starts out with the placeholder avatar and no password whatever the previous test
    // stored.
    ctx_.settings->setString(QStringLiteral("ui_user_avatar_path_v1"), QString());
    ctx_.settings->setString(QStringLiteral("access_password_hash_v1"), QString());
    ctx_.settings->setString(QStringLiteral("access_password_skip_verification_date_v1"), QString());
    ctx_.paths.activeBookId = QStringLiteral("main");
    // Deletes avatars left by earlier tests; without this the checks that no file was written, or
    // that the folder holds a single file, would depend on test order.
    QDir(avatarFolder(ctx_.paths)).removeRecursively();
    window_ = std::make_unique<MainWindow>(ctx_);
    // Created after the window, so seen covers dialogs from here on and starts empty for each
    // test.
    modals_ = std::make_unique<ModalAnswers>();
    window_->navigateTo(QStringLiteral("user_center"));
    QVERIFY(userCenter());
}

void UserCenterTest::cleanup()
{
    // Goes first because onDialog may still hold references to local variables of the test
    // function, which has already returned. The window follows while the prompt handlers are still
    // in place, and these are removed last since they capture this object.
    modals_.reset();
    window_.reset();
    setPromptHandler({});
    setTextPromptHandler({});
    setFileDialogHandler({});
}

// Installs the step to run when the crop dialog opens. It must be called before the click on the
// upload button, and it stays in force for later dialogs until it is replaced or cleanup() drops
// modals_.
void UserCenterTest::answerCrop(std::function<void(AvatarCropDialog*)> step)
{
    // The step is captured by value because onDialog is called long after this function has
    // returned.
    modals_->onDialog = [step](QDialog* dialog) {
        auto* crop = qobject_cast<AvatarCropDialog*>(dialog);
        // A dialog of another type is turned down rather than left open; the step, which needs the
        // canvas, is then skipped.
        if (!crop) {
            dialog->reject();
            return;
        }
        step(crop);
    };
}

// Saves into the temporary folder and returns the full path, or an empty string if saving failed.
// Since an empty choice also means a cancelled file dialog, tests can check the result to tell the
// two apart.
QString UserCenterTest::writePicture(const QString& name, const QImage& image, const char* format)
{
    const QString path = pictures_->filePath(name);
    return image.save(path, format) ? path : QString();
}

void UserCenterTest::cropGeometry()
{
    AvatarCropCanvas canvas;
    canvas.resize(320, 320);
    canvas.setImage(stripedPicture());
    // The 280 pixel frame is centred in the 320 pixel canvas, which leaves (320 - 280) / 2 = 20 on
    // each side.
    QCOMPARE(canvas.cropFrame(), QRectF(20, 20, 280, 280));
    // At zoom 1 the shorter side of the picture just fills the frame: 280 / 500 = 0.56. The width
    // then becomes 1000 x 0.56 = 560, so 140 pixels hang over on the left and on the right.
    QCOMPARE(canvas.displayScale(), 0.56);
    QCOMPARE(canvas.imageRect().size(), QSizeF(560, 280));
    const QImage cropped = canvas.croppedImage(256);
    QCOMPARE(cropped.size(), QSize(256, 256));
    // The crop covers columns 250 to 749, so its corners lie right next to the red and blue
    // stripes and would show a crop that is shifted or too wide.
    for (const QPoint p : {QPoint(0, 0), QPoint(255, 0), QPoint(0, 255), QPoint(255, 255), QPoint(128, 128)})
        QVERIFY2(near(cropped.pixelColor(p), kGreen), qPrintable(cropped.pixelColor(p).name()));
    // A frame that grows with the canvas stops at 280; a small one stays at least 160.
    canvas.resize(900, 700);
    QCOMPARE(canvas.cropFrame().width(), 280.0);
    // resize() cannot go below a widget's minimum size, so the minimum is lowered before the
    // canvas is made 170 pixels wide.
    canvas.setMinimumSize(100, 100);
    canvas.resize(170, 170);
    QCOMPARE(canvas.cropFrame().width(), 160.0);
    // A size of zero gives a null image, and so does a canvas without a picture. The scale of such
    // a canvas is 1, which keeps divisions by it defined.
    QVERIFY(canvas.croppedImage(0).isNull());
    AvatarCropCanvas empty;
    QCOMPARE(empty.displayScale(), 1.0);
    QVERIFY(empty.croppedImage(256).isNull());
}

void UserCenterTest::wheelZoomStaysBetweenOneAndEight_data()
{
    QTest::addColumn<int>("forward");
    QTest::addColumn<int>("backward");
    QTest::addColumn<double>("zoom");
    QTest::newRow("ten forward") << 10 << 0 << std::pow(1.08, 10);
    // One notch multiplies the zoom by 1.08. 1.08^27 is about 7.99 and still below the limit,
    // while 1.08^28 would be about 8.63, so these two rows sit on either side of the cap.
    QTest::newRow("27 forward") << 27 << 0 << std::pow(1.08, 27);
    QTest::newRow("28 forward stops at 8") << 28 << 0 << 8.0;
    QTest::newRow("40 forward") << 40 << 0 << 8.0;
    QTest::newRow("back at 1") << 0 << 1 << 1.0;
    // Steps beyond the cap must not be remembered: after 40 notches forward the zoom is exactly 8,
    // and 3 back give 8 / 1.08^3, about 6.35. Counting notches instead would give 1.08^37 and stay
    // at 8.
    QTest::newRow("40 forward, 3 back") << 40 << 3 << 8.0 / std::pow(1.08, 3);
}

void UserCenterTest::wheelZoomStaysBetweenOneAndEight()
{
    QFETCH(int, forward);
    QFETCH(int, backward);
    QFETCH(double, zoom);
    AvatarCropCanvas canvas;
    canvas.resize(320, 320);
    canvas.setImage(stripedPicture());
    wheel(&canvas, forward);
    wheel(&canvas, -backward);
    QVERIFY2(std::abs(canvas.zoom() - zoom) < 1e-9, qPrintable(QString::number(canvas.zoom(), 'g', 17)));
    QVERIFY(canvas.zoom() >= 1.0 && canvas.zoom() <= 8.0);
    // Zooming out again pulls an offset that no longer fits back to the edge.
    drag(&canvas, QPoint(160, 160), QPoint(2000, 2000));
    // Sixty notches are more than enough from any row, as 28 already cover the whole range from 8
    // down to 1.
    wheel(&canvas, -60);
    QCOMPARE(canvas.zoom(), 1.0);
    // At zoom 1 the picture is 560 x 280 in a 280 x 280 frame, so the offset may reach (560 - 280)
    // / 2 = 140 sideways and nothing up or down. The much larger offset left by the drag has to
    // shrink to that.
    QCOMPARE(canvas.offset(), QPointF(140, 0));
}

void UserCenterTest::dragStopsAtThePictureEdge()
{
    AvatarCropCanvas canvas;
    canvas.resize(320, 320);
    canvas.setImage(stripedPicture());
    // The pointer travels 1340 to the right and 740 down, but the offset stops at 140 and 0, where
    // the left edge of the picture meets the left edge of the frame and no gap can open.
    drag(&canvas, QPoint(160, 160), QPoint(1500, 900));
    QCOMPARE(canvas.offset(), QPointF(140, 0));
    QCOMPARE(canvas.imageRect().left(), canvas.cropFrame().left());
    // Starts from an offset of +140 and moves 1660 to the left, far more than the 280 needed to
    // reach the opposite limit.
    drag(&canvas, QPoint(160, 160), QPoint(-1500, -900));
    QCOMPARE(canvas.offset(), QPointF(-140, 0));
    QCOMPARE(canvas.imageRect().right(), canvas.cropFrame().right());
    // Moves without a pressed button do nothing.
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), canvas.mapToGlobal(QPointF(10, 10)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // The held-button set of this move is empty, so it also proves that the release at the end of
    // drag() ended the dragging.
    QCoreApplication::sendEvent(&canvas, &move);
    QCOMPARE(canvas.offset(), QPointF(-140, 0));
}

void UserCenterTest::onePixelPictureFillsTheAvatar()
{
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.setPixelColor(0, 0, kBlue);
    AvatarCropCanvas canvas;
    canvas.resize(320, 320);
    canvas.setImage(dot);
    // The scale is 280 / 1 here, so the single pixel covers the frame exactly and leaves no room
    // to drag.
    QCOMPARE(canvas.imageRect(), canvas.cropFrame());
    const QImage cropped = canvas.croppedImage(256);
    QCOMPARE(cropped.size(), QSize(256, 256));
    // Compared exactly, unlike the other crops: with one source colour, scaling has nothing to
    // blend, and a border mixed with the background would show at the corners.
    QCOMPARE(cropped.pixelColor(0, 0), kBlue);
    QCOMPARE(cropped.pixelColor(255, 255), kBlue);
}

void UserCenterTest::roundPixmap()
{
    // No picture gives a null pixmap rather than an empty circle, whatever size is asked for.
    QVERIFY(roundAvatarPixmap(QPixmap(), 28).isNull());
    QPixmap small(40, 40);
    small.fill(kGreen);
    // Sizes below 16 are raised to 16, so asking for 10 gives 16 x 16.
    QCOMPARE(roundAvatarPixmap(small, 10).size(), QSize(16, 16));

    // 100 x 50: red left quarter, green middle half, blue right quarter; at 28 the centre
    // square of the 56 x 28 scaled copy is used, so red and blue are cut away.
    QImage wide(100, 50, QImage::Format_RGB32);
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 50; ++y)
            wide.setPixelColor(x, y, x < 25 ? kRed : x < 75 ? kGreen : kBlue);
    const QImage round = roundAvatarPixmap(QPixmap::fromImage(wide), 28).toImage();
    QCOMPARE(round.size(), QSize(28, 28));
    // The circle has a radius of 14 around the centre, while a corner pixel is about 19 away from
    // it, so corners must be fully transparent.
    QCOMPARE(round.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(round.pixelColor(27, 27).alpha(), 0);
    QCOMPARE(round.pixelColor(27, 0).alpha(), 0);
    QVERIFY(near(round.pixelColor(14, 14), kGreen));
    // Columns 1 and 26 lie just inside the circle at mid height, where red or blue would appear if
    // the wide picture were squeezed into the square instead of being cut.
    QVERIFY(near(round.pixelColor(1, 14), kGreen));
    QVERIFY(near(round.pixelColor(26, 14), kGreen));
}

void UserCenterTest::avatarFileNamePerBook_data()
{
    QTest::addColumn<QString>("bookId");
    QTest::addColumn<QString>("fileName");
    // The id "main" and an empty id share the plain name; another id is appended after an
    // underscore, and a uuid needs no replacement since letters, digits and hyphens are kept.
    QTest::newRow("company book") << "main" << "user_avatar.png";
    QTest::newRow("no id") << "" << "user_avatar.png";
    QTest::newRow("uuid") << "0b6c1f7e-2f3d-4c55-9e41-3a2f1c9d8e70" << "user_avatar_0b6c1f7e-2f3d-4c55-9e41-3a2f1c9d8e70.png";
}

void UserCenterTest::avatarFileNamePerBook()
{
    QFETCH(QString, bookId);
    QFETCH(QString, fileName);
    QCOMPARE(avatarFileName(bookId), fileName);
}

void UserCenterTest::avatarFileNameOfAnOddId()
{
    const QString odd = avatarFileName(QStringLiteral("../../b/c"));
    // Each dot and slash turns into an underscore: six for "../../" after the one that separates
    // the prefix, then "b_c". The underscore behind it starts an extra part that only changed ids
    // receive.
    QVERIFY2(odd.startsWith(QStringLiteral("user_avatar_______b_c_")) && odd.endsWith(QStringLiteral(".png")), qPrintable(odd));
    QVERIFY(!odd.contains(QLatin1Char('/')) && !odd.contains(QStringLiteral("..")));
    // Without that extra part "a/b" and "a_b" would both become "user_avatar_a_b.png", and two
    // books would overwrite each other's avatar.
    QVERIFY(avatarFileName(QStringLiteral("a/b")) != avatarFileName(QStringLiteral("a_b")));
    QCOMPARE(avatarFileName(QStringLiteral("a_b")), QStringLiteral("user_avatar_a_b.png"));
}

void UserCenterTest::uploadCropsAndShowsTheRoundAvatar()
{
    chosenFile_ = writePicture(QStringLiteral("wide.png"), stripedPicture());
    QVERIFY(!chosenFile_.isEmpty());
    // The spies watch the page and the settings page around it, so the test sees that the signal
    // is passed on, once for each upload.
    QSignalSpy profile(userCenter(), &UserCenterPage::profileChanged);
    QSignalSpy pageProfile(window_->findChild<SettingsPage*>(), &SettingsPage::profileChanged);
    QSize canvasSize;
    // The canvas size is copied out while the dialog is open, because the dialog need not exist
    // any more once the click below has returned.
    answerCrop([&canvasSize](AvatarCropDialog* dialog) {
        canvasSize = dialog->canvas()->size();
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    buttonWithText(userCenter(), QStringLiteral("上传头像…"))->click();

    QCOMPARE(modals_->seen, QStringList{QStringLiteral("[裁剪头像]")});
    QVERIFY(canvasSize.width() >= 320 && canvasSize.height() >= 320);
    const QString expected = QDir::toNativeSeparators(QDir(avatarFolder(ctx_.paths)).filePath(QStringLiteral("user_avatar.png")));
    QCOMPARE(setting(QStringLiteral("ui_user_avatar_path_v1")), expected);
    QImageReader reader(expected);
    // Asks the reader for the format found in the file, so the check does not rest on the suffix
    // alone.
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage saved = reader.read();
    QCOMPARE(saved.size(), QSize(256, 256));
    QVERIFY(saved.hasAlphaChannel());
    // The corners of the stored file still carry the picture's colour. The circle is cut when the
    // avatar is displayed, as the transparent corner of the icon below shows.
    QVERIFY(near(saved.pixelColor(2, 2), kGreen));
    QVERIFY(near(saved.pixelColor(253, 253), kGreen));
    QCOMPARE(profile.count(), 1);
    QCOMPARE(pageProfile.count(), 1);

    auto* preview = userCenter()->findChild<QLabel*>(QStringLiteral("brandLogoPreview"));
    // The preview shows either the placeholder text or a picture, so an empty text together with a
    // pixmap means that the avatar was loaded.
    QVERIFY(preview->text().isEmpty());
    QCOMPARE(preview->pixmap().size(), QSize(56, 56));
    // The top bar redraws its account button from the page's signal: a round 28 pixel avatar.
    auto* avatar = window_->findChild<QToolButton*>(QStringLiteral("userAvatarBtn"));
    QVERIFY(avatar->text().isEmpty());
    const QImage icon = avatar->icon().pixmap(QSize(28, 28)).toImage();
    QCOMPARE(icon.size(), QSize(28, 28));
    QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);
    QVERIFY(near(icon.pixelColor(14, 14), kGreen));
}

void UserCenterTest::draggedAndZoomedCropIsSaved()
{
    chosenFile_ = writePicture(QStringLiteral("wide.png"), stripedPicture());
    double zoom = 0;
    answerCrop([&zoom](AvatarCropDialog* dialog) {
        AvatarCropCanvas* canvas = dialog->canvas();
        wheel(canvas, 9); // 1.08^9 = 2: the frame covers 250 x 250 picture pixels
        zoom = canvas->zoom();
        // Moving the picture to the right brings its left part under the frame. The 4900 pixels of
        // travel exceed what the limit allows, so the result does not depend on the exact canvas
        // size.
        drag(canvas, QPoint(100, 100), QPoint(5000, 100)); // as far right as it goes: the left edge
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    buttonWithText(userCenter(), QStringLiteral("上传头像…"))->click();
    // Checked after the dialog has closed, since a failing check inside the callback would only
    // return from the callback.
    QVERIFY(std::abs(zoom - std::pow(1.08, 9)) < 1e-9);
    const QImage saved(setting(QStringLiteral("ui_user_avatar_path_v1")));
    QCOMPARE(saved.size(), QSize(256, 256));
    // The left 250 or so pixels of the picture are red.
    QVERIFY(near(saved.pixelColor(4, 128), kRed));
    // Column 240 of 256 maps to about source column 234, still inside the red stripe that ends at
    // 249. The very last columns are avoided because 1.08^9 is slightly less than 2 and the
    // blending there could touch green.
    QVERIFY(near(saved.pixelColor(240, 128), kRed));
    QVERIFY(near(saved.pixelColor(128, 4), kRed));

    // Saving again replaces the same file.
    chosenFile_ = writePicture(QStringLiteral("blue.png"), [] {
        QImage blue(300, 300, QImage::Format_RGB32);
        blue.fill(kBlue);
        return blue;
    }());
    answerCrop([](AvatarCropDialog* dialog) { dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); });
    buttonWithText(userCenter(), QStringLiteral("上传头像…"))->click();
    const QString path = setting(QStringLiteral("ui_user_avatar_path_v1"));
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("user_avatar.png"));
    QVERIFY(near(QImage(path).pixelColor(128, 128), kBlue));
    // Two uploads for the same book leave one file, so the name depends on the book and no older
    // copies or temporary files pile up.
    QCOMPARE(QDir(avatarFolder(ctx_.paths)).entryList(QDir::Files), QStringList{QStringLiteral("user_avatar.png")});
}

void UserCenterTest::avatarOfAnotherBookHasItsOwnFile()
{
    // Written directly to the folder, so a later change to this file can only come from the upload
    // made for the other book.
    const QString companyFile = QDir(avatarFolder(ctx_.paths)).filePath(QStringLiteral("user_avatar.png"));
    QImage red(64, 64, QImage::Format_RGB32);
    red.fill(kRed);
    QVERIFY(QDir().mkpath(avatarFolder(ctx_.paths)));
    QVERIFY(red.save(companyFile, "PNG"));

    // The window was built while "main" was active, so the page has to take the book id at the
    // time of the upload and not when it was created.
    ctx_.paths.activeBookId = QStringLiteral("0b6c1f7e-2f3d-4c55-9e41-3a2f1c9d8e70");
    chosenFile_ = writePicture(QStringLiteral("wide.png"), stripedPicture());
    answerCrop([](AvatarCropDialog* dialog) { dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); });
    buttonWithText(userCenter(), QStringLiteral("上传头像…"))->click();
    // Put back before the checks, because a failing check leaves the function at once.
    ctx_.paths.activeBookId = QStringLiteral("main");

    const QString path = setting(QStringLiteral("ui_user_avatar_path_v1"));
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("user_avatar_0b6c1f7e-2f3d-4c55-9e41-3a2f1c9d8e70.png"));
    QVERIFY(near(QImage(path).pixelColor(128, 128), kGreen));
    // The company book's picture is untouched.
    QVERIFY(near(QImage(companyFile).pixelColor(10, 10), kRed));
}

void UserCenterTest::cancelledOrUnreadablePictureChangesNothing()
{
    QSignalSpy profile(userCenter(), &UserCenterPage::profileChanged);
    QPushButton* upload = buttonWithText(userCenter(), QStringLiteral("上传头像…"));

    upload->click(); // the file dialog was cancelled
    QVERIFY(modals_->seen.isEmpty());

    chosenFile_ = writePicture(QStringLiteral("wide.png"), stripedPicture());
    answerCrop([](AvatarCropDialog* dialog) { dialog->reject(); });
    upload->click();
    QCOMPARE(modals_->seen, QStringList{QStringLiteral("[裁剪头像]")});

    chosenFile_ = pictures_->filePath(QStringLiteral("notes.png"));
    QFile notes(chosenFile_);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("这不是图片");
    notes.close();
    // The crop step is still installed, but seen keeps its single entry: the unreadable file is
    // reported by a prompt before a crop dialog opens.
    upload->click();
    QCOMPARE(modals_->seen.size(), 1);
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().title, QStringLiteral("无法打开"));
    QCOMPARE(prompts_.first().text, QStringLiteral("所选文件不是有效图片：\n%1").arg(chosenFile_));

    // Covers the three attempts together: no signal, an empty stored path, no avatar file and the
    // placeholder still in the preview.
    QCOMPARE(profile.count(), 0);
    QCOMPARE(setting(QStringLiteral("ui_user_avatar_path_v1")), QString());
    QVERIFY(!QFileInfo::exists(QDir(avatarFolder(ctx_.paths)).filePath(QStringLiteral("user_avatar.png"))));
    QCOMPARE(userCenter()->findChild<QLabel*>(QStringLiteral("brandLogoPreview"))->text(), QStringLiteral("头"));
}

void UserCenterTest::webpPictureOpens()
{
    // WebP comes from an optional Qt plugin, and the test needs it to write its own sample, so it
    // is skipped where the format is absent.
    if (!QImageWriter::supportedImageFormats().contains("webp"))
        QSKIP("the Qt image formats plugins are not installed");
    QImage green(120, 80, QImage::Format_RGB32);
    green.fill(kGreen);
    // Saved under a misleading suffix: the reader goes by the content.
    chosenFile_ = writePicture(QStringLiteral("photo.jpg"), green, "WEBP");
    QVERIFY(!chosenFile_.isEmpty());
    answerCrop([](AvatarCropDialog* dialog) { dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); });
    buttonWithText(userCenter(), QStringLiteral("上传头像…"))->click();
    QVERIFY(prompts_.isEmpty());
    const QImage saved(setting(QStringLiteral("ui_user_avatar_path_v1")));
    QCOMPARE(saved.size(), QSize(256, 256));
    QVERIFY(near(saved.pixelColor(128, 128), kGreen));
}

void UserCenterTest::clearKeepsTheFile()
{
    chosenFile_ = writePicture(QStringLiteral("wide.png"), stripedPicture());
    answerCrop([](AvatarCropDialog* dialog) { dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); });
    buttonWithText(userCenter(), QStringLiteral("上传头像…"))->click();
    const QString file = setting(QStringLiteral("ui_user_avatar_path_v1"));
    QVERIFY(QFileInfo::exists(file));

    // Created after the upload, so the count covers only the signal from clearing.
    QSignalSpy profile(userCenter(), &UserCenterPage::profileChanged);
    buttonWithText(userCenter(), QStringLiteral("清除"))->click();
    QCOMPARE(profile.count(), 1);
    QCOMPARE(setting(QStringLiteral("ui_user_avatar_path_v1")), QString());
    QVERIFY(QFileInfo::exists(file));
    auto* preview = userCenter()->findChild<QLabel*>(QStringLiteral("brandLogoPreview"));
    QCOMPARE(preview->text(), QStringLiteral("头"));
    QVERIFY(preview->pixmap().isNull());
    QCOMPARE(window_->findChild<QToolButton*>(QStringLiteral("userAvatarBtn"))->text(), QStringLiteral("头"));

    // A stored path whose file is gone shows the placeholder and keeps the path.
    ctx_.settings->setString(QStringLiteral("ui_user_avatar_path_v1"), file);
    QVERIFY(QFile::remove(file));
    window_->navigateTo(QStringLiteral("user_center"));
    QCOMPARE(preview->text(), QStringLiteral("头"));
    // A missing file must not erase the setting, so the avatar can return if the file does.
    QCOMPARE(setting(QStringLiteral("ui_user_avatar_path_v1")), file);
}

void UserCenterTest::otherInformation()
{
    QStringList values;
    // Collects the texts of the page's labels and searches them by value, which keeps the test
    // independent of label names and layout.
    for (QLabel* label : userCenter()->findChildren<QLabel*>())
        values << label->text();
    QVERIFY(!deviceCode().isEmpty());
    QVERIFY(values.contains(deviceCode()));
    QVERIFY(values.contains(QStringLiteral("ZQWTX")));
    QVERIFY(values.contains(QDir::toNativeSeparators(ctx_.paths.runtimeDir)));

    // Without a runtime-data folder the data folder is shown.
    const QString runtime = ctx_.paths.runtimeDir;
    ctx_.paths.runtimeDir.clear();
    // The page does not notice a change to the paths by itself, so refresh() has to be called for
    // it to show the other folder.
    userCenter()->refresh();
    values.clear();
    for (QLabel* label : userCenter()->findChildren<QLabel*>())
        values << label->text();
    // Restored before the check, since init() does not reset this path and a failing check would
    // otherwise leave it empty for later tests.
    ctx_.paths.runtimeDir = runtime;
    QVERIFY(values.contains(QDir::toNativeSeparators(ctx_.paths.dataDir)));
}

void UserCenterTest::userNameSave()
{
    auto* edit = userCenter()->findChild<QLineEdit*>();
    QCOMPARE(edit->text(), QStringLiteral("测试员"));
    QSignalSpy profile(window_->findChild<SettingsPage*>(), &SettingsPage::profileChanged);
    QPushButton* save = buttonWithText(userCenter(), QStringLiteral("保存署名"));

    edit->clear();
    // Typed as key presses like a user would; three spaces count as an empty name, so the stored
    // name stays and no signal is sent.
    QTest::keyClicks(edit, QStringLiteral("   "));
    save->click();
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().title, QStringLiteral("提示"));
    QCOMPARE(prompts_.first().text, QStringLiteral("用户名不能为空。"));
    QCOMPARE(setting(QStringLiteral("report_user_name_v1")), QStringLiteral("测试员"));
    QCOMPARE(profile.count(), 0);

    edit->setText(QStringLiteral("  李四 "));
    save->click();
    QCOMPARE(setting(QStringLiteral("report_user_name_v1")), QStringLiteral("李四"));
    // The stored name is trimmed but the field keeps what was typed until the page is entered
    // again, which the navigateTo() below confirms.
    QCOMPARE(edit->text(), QStringLiteral("  李四 "));
    QCOMPARE(profile.count(), 1);
    QCOMPARE(prompts_.last().title, QStringLiteral("已保存"));
    QCOMPARE(prompts_.last().text, QStringLiteral("用户名已更新。"));
    // The button in the window must carry the new name without navigation, so it is updated by the
    // signal. Only the start of its text is compared, as more may follow the name.
    bool shown = false;
    for (QPushButton* b : window_->findChildren<QPushButton*>())
        shown = shown || b->text().startsWith(QStringLiteral("账户 · 李四"));
    QVERIFY(shown);

    window_->navigateTo(QStringLiteral("user_center"));
    QCOMPARE(edit->text(), QStringLiteral("李四"));
    // init() leaves this key alone, so the name from initTestCase() is stored again for tests that
    // run later.
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
}

void UserCenterTest::embeddedLayout()
{
    auto* root = userCenter()->findChild<QVBoxLayout*>(QStringLiteral("userCenterRoot"));
    QVERIFY(root);
    QCOMPARE(root->contentsMargins(), QMargins(4, 12, 4, 16));
    auto* title = userCenter()->findChild<QLabel*>(QStringLiteral("pageTitle"));
    QVERIFY(title->isHidden() || !title->isVisibleTo(userCenter()));
    QCOMPARE(window_->findChild<QTabWidget*>(QStringLiteral("settingsTabs"))->currentWidget(), userCenter());

    // A page created on its own starts with wide margins and its own title. Switching to embedded
    // and back shows that both are restored and not just set once.
    UserCenterPage standalone(ctx_);
    auto* ownRoot = standalone.findChild<QVBoxLayout*>(QStringLiteral("userCenterRoot"));
    QCOMPARE(ownRoot->contentsMargins(), QMargins(28, 22, 28, 22));
    standalone.setEmbedded(true);
    QCOMPARE(ownRoot->contentsMargins(), QMargins(4, 12, 4, 16));
    standalone.setEmbedded(false);
    QCOMPARE(ownRoot->contentsMargins(), QMargins(28, 22, 28, 22));
    // This page is never shown, so isVisible() would be false in any case. isVisibleTo() tells
    // whether the title would appear if the page were shown.
    QVERIFY(standalone.findChild<QLabel*>(QStringLiteral("pageTitle"))->isVisibleTo(&standalone));
}

void UserCenterTest::passwordChangeAlwaysAsksTheCurrentOne_data()
{
    QTest::addColumn<bool>("fromSettingsTab");
    QTest::addColumn<bool>("skippedToday");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("changed");
    QTest::newRow("user centre, right") << false << false << "1234" << true;
    // The skipped-day rows matter most: having waived the access check for today must not waive
    // the question for the current password when it is changed.
    QTest::newRow("user centre, skipped day, right") << false << true << "1234" << true;
    QTest::newRow("user centre, skipped day, wrong") << false << true << "9999" << false;
    QTest::newRow("settings tab, skipped day, right") << true << true << "1234" << true;
    QTest::newRow("settings tab, skipped day, wrong") << true << true << "12345" << false;
    // A null string means that no answer is queued, so the text prompt handler reports a cancelled
    // prompt.
    QTest::newRow("settings tab, cancelled") << true << false << QString() << false;
}

void UserCenterTest::passwordChangeAlwaysAsksTheCurrentOne()
{
    QFETCH(bool, fromSettingsTab);
    QFETCH(bool, skippedToday);
    QFETCH(QString, typed);
    QFETCH(bool, changed);
    QVERIFY(storeAccessPassword(*ctx_.settings, QStringLiteral("1234")));
    if (skippedToday)
        QVERIFY(skipAccessCheckOn(*ctx_.settings, QDate::currentDate()));
    // Taken after "1234" is stored, so the comparison at the end detects a change made by the
    // click alone.
    const QString before = setting(QStringLiteral("access_password_hash_v1"));
    if (!typed.isNull())
        textAnswers_ << typed;
    // Fills in only the new-password dialog, recognised by its title and its two fields, and
    // rejects others. Both fields get the same text, the password and its repetition.
    modals_->onDialog = [](QDialog* dialog) {
        const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
        if (dialog->windowTitle() != QStringLiteral("设置访问密码") || edits.size() != 2) {
            dialog->reject();
            return;
        }
        edits.at(0)->setText(QStringLiteral("abcd5678"));
        edits.at(1)->setText(QStringLiteral("abcd5678"));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
    };

    auto* page = window_->findChild<SettingsPage*>();
    QWidget* from = userCenter();
    // Both places offer a button with the same text, so the search starts from the widget under
    // test: the page itself, or the "data" tab after it has been selected.
    if (fromSettingsTab) {
        window_->navigateTo(QStringLiteral("settings"));
        page->selectTab(QStringLiteral("data"));
        from = page->findChild<QTabWidget*>(QStringLiteral("settingsTabs"))->currentWidget();
    }
    buttonWithText(from, QStringLiteral("修改访问密码"))->click();

    // The current password is asked for exactly once in each row, with the typed text hidden, even
    // if today's check was skipped.
    QCOMPARE(textPrompts_.size(), 1);
    QCOMPARE(textPrompts_.first().title, QStringLiteral("访问验证"));
    QVERIFY(textPrompts_.first().passwordEcho);
    QVERIFY(textPrompts_.first().label.startsWith(QStringLiteral("修改访问密码前需验证原密码。")));
    const QString after = setting(QStringLiteral("access_password_hash_v1"));
    if (!changed) {
        QCOMPARE(after, before);
        QVERIFY(modals_->seen.isEmpty()); // no new-password dialog was shown
        // A wrong password must be reported, which is checked only for rows where something was
        // typed.
        if (!typed.isNull()) {
            QCOMPARE(prompts_.size(), 1);
            QCOMPARE(prompts_.first().title, QStringLiteral("验证失败"));
        }
        // Besides the unchanged hash, the old password must still be accepted.
        QVERIFY(accessPasswordMatches(*ctx_.settings, QStringLiteral("1234")));
        return;
    }
    QVERIFY(after != before);
    QVERIFY(accessPasswordMatches(*ctx_.settings, QStringLiteral("abcd5678")));
    QCOMPARE(modals_->seen.first(), QStringLiteral("[设置访问密码]"));
    // This notice is caught by modals_, while the one checked further down arrives through the
    // prompt handler. The user centre gives both, the settings tab only this one.
    QVERIFY(modals_->seen.contains(QStringLiteral("完成/访问密码已保存，请牢记。")));
    bool labelSet = false;
    for (QLabel* label : from->findChildren<QLabel*>())
        labelSet = labelSet || label->text() == QStringLiteral("已设置");
    QVERIFY(labelSet);
    if (!fromSettingsTab) {
        QCOMPARE(prompts_.size(), 1);
        QCOMPARE(prompts_.first().title, QStringLiteral("完成"));
        QCOMPARE(prompts_.first().text, QStringLiteral("访问密码已更新。"));
    } else {
        QVERIFY(prompts_.isEmpty());
    }
}

// init() has emptied the password hash, so there is no current password to ask for: the click must
// open the new-password dialog directly, with no text prompt before it.
void UserCenterTest::passwordWithoutOneGoesStraightToTheNewOne()
{
    modals_->onDialog = [](QDialog* dialog) {
        const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
        if (edits.size() == 2) {
            edits.at(0)->setText(QStringLiteral("4321"));
            edits.at(1)->setText(QStringLiteral("4321"));
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
        } else {
            dialog->reject();
        }
    };
    buttonWithText(userCenter(), QStringLiteral("修改访问密码"))->click();
    QVERIFY(textPrompts_.isEmpty());
    QCOMPARE(modals_->seen.first(), QStringLiteral("[设置访问密码]"));
    QVERIFY(accessPasswordMatches(*ctx_.settings, QStringLiteral("4321")));
    bool labelSet = false;
    for (QLabel* label : userCenter()->findChildren<QLabel*>())
        labelSet = labelSet || label->text() == QStringLiteral("已设置");
    QVERIFY(labelSet);
}

// Supplies the program's main function. The moc include after it is needed because the class with
// Q_OBJECT is defined in a source file, and its generated code must be compiled here where the
// class is visible.
TAVRIN_WIDGET_TEST_MAIN(UserCenterTest)
#include "tst_usercenter.moc"
