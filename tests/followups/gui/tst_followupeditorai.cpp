/*
 * Exercises the AI assistant inside the follow-up editor against a local HTTP server that plays
 * the service, and checks the requests sent, the texts shown and the rows and settings stored.
 * init() gives each test a wiped book with one customer, a new server with working default replies
 * and a prompt recorder; a test that needs another reply sets it before it opens the editor.
 * Clicking a button that asks the assistant returns after the whole exchange, so results are read
 * straight after the click. Tests that must act during the exchange hook the server's
 * requestReceived signal, which fires while the click is still waiting.
 */
#include "FollowupGuiTestBook.h"

#include "followups/gui/FollowupEditor.h"
#include "support/TestHttpServer.h"
#include "support/TestText.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFrame>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

const QString kStatus = QStringLiteral("/ai/power/status");
const QString kEstimate = QStringLiteral("/ai/power/estimate");
const QString kAssist = QStringLiteral("/ai/assist");

QJsonObject enveloped(const QJsonObject& data)
{
    // Two levels carry an "ok": this outer one says that the call worked, while the assistant's
    // own "ok" sits inside "data". Failures reported at the outer level, as in
    // failedAssist_data(), are built without this helper.
    return {{"ok", true}, {"data", data}};
}

QJsonObject option(int n, const QString& review = QString(), const QString& scriptZh = QString())
{
    // An empty review matters: copying then takes its summary from scriptZh instead, as
    // copyWritesTheContent() checks.
    return {{"title", S("方案标题%1").arg(n)}, {"script", S("Script %1").arg(n)}, {"scriptZh", scriptZh},
            {"review", review}};
}

QJsonObject threeOptions()
{
    // The three options differ on purpose. The first has a review with blanks around it and no
    // Chinese script, the second has neither, and the third has no review but a Chinese script of
    // 120 characters, longer than the 80 that a summary may take. The remaining 3.25 is the
    // opening balance of 3.5 less the cost of 0.25.
    return enveloped({{"ok", true},
                      {"options", QJsonArray{option(1, S(" 客户嫌价高，已解释配置差异 ")), option(2),
                                             option(3, QString(), QString(120, QChar(0x8BDD)))}},
                      {"cost", 0.25},
                      {"remaining", 3.25},
                      {"customerReplyZh", S("价格太高")}});
}

// Runs once the next modal dialog is up, from the modal loop itself.
void whenModal(std::function<void(QDialog*)> action)
{
    // A modal dialog blocks the click that opens it, so the action has to be armed before that
    // click. The poll runs in the dialog's own event loop, and the action must close the dialog or
    // the click does not return.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The dialog may not be up yet at this tick; the timer keeps running and looks again 20 ms
        // later.
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the action runs, because the action may process events and a second tick
        // would run it twice. Deletion is deferred since this code is called from the timer's own
        // signal.
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}

} // namespace

class FollowupEditorAiTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void balanceOnOpening_data();
    void balanceOnOpening();
    void estimateFollowsOpeningWithTheSevenMembers();
    void sendGivesThreeSwitchableOptions();
    void copyWritesTheContent();
    void sendWithABlankReplyAsksNothing();
    void failedAssist_data();
    void failedAssist();
    void usedUpBalanceSendsNoAssist();
    void confirmationStoresTheChoice();
    void confirmationCancelledChangesNothing();
    void saveWaitsWhileTheAssistantWorks();
    void lateAnswerForAClosedEditorIsDropped();

private:
    std::unique_ptr<FollowupEditor> open();
    QLabel* label(const QString& accessibleDescription) const;
    // Finds labels by the fixed start of their text, for those whose rest changes with the state;
    // gives null when none matches. A pointer once found stays valid while the text changes, so
    // tests keep it instead of searching again.
    QLabel* labelStartingWith(const QString& prefix) const;
    QPlainTextEdit* editorWithPlaceholder(const QString& prefix) const;
    void send(const QString& reply);

    // Members are destroyed from the last to the first, so the editor goes before the server and
    // the book it works with. cleanup() follows the same order between tests.
    FollowupGuiTestBook book_;
    std::unique_ptr<TestHttpServer> server_;
    std::unique_ptr<ScopedServiceUrl> address_;
    std::unique_ptr<PromptRecorder> prompts_;
    std::unique_ptr<FollowupEditor> editor_;
    qint64 customer_ = 0;
};

void FollowupEditorAiTest::initTestCase()
{
    QString error;
    QVERIFY2(book_.open(&error), qPrintable(error));
}

void FollowupEditorAiTest::init()
{
    // The book is opened once for the whole run and emptied here, so each test starts from exactly
    // one customer and one follow-up. The row counts in saveWaitsWhileTheAssistantWorks() rely on
    // that single follow-up.
    book_.wipe();
    QSqlQuery q(book_.ctx.db->handle());
    QVERIFY(q.exec(S("INSERT INTO customers(company_name, contact_name, status) VALUES('无锡压片机厂', '李工', 'converted')")));
    customer_ = q.lastInsertId().toLongLong();
    book_.addFollowup(customer_, S("2024-06-01 10:00:00"), QString(), S("首次报价"));
    server_ = std::make_unique<TestHttpServer>();
    QVERIFY(server_->isListening());
    // Needs a listening server, because the address contains the port that the server got.
    address_ = std::make_unique<ScopedServiceUrl>(server_->baseUrl());
    server_->setReply(kStatus, TestHttpReply::json(enveloped({{"remaining", 3.5}})));
    server_->setReply(kEstimate, TestHttpReply::json(
                                     enveloped({{"estimatedPower", 0.8}, {"remaining", 3.5}, {"enough", true}})));
    server_->setReply(kAssist, TestHttpReply::json(threeOptions()));
    prompts_ = std::make_unique<PromptRecorder>();
}

void FollowupEditorAiTest::cleanup()
{
    // The editor goes first, while the server, the address and the prompt recorder it may still
    // use exist.
    editor_.reset();
    prompts_.reset();
    address_.reset();
    server_.reset();
}

std::unique_ptr<FollowupEditor> FollowupEditorAiTest::open()
{
    // No follow-up id is passed, so the editor starts a new follow-up for the customer. It is
    // shown with show() rather than exec(), which lets the test go on driving it.
    auto editor = std::make_unique<FollowupEditor>(book_.ctx, customer_, std::nullopt);
    editor->show();
    return editor;
}

QLabel* FollowupEditorAiTest::label(const QString& accessibleDescription) const
{
    return byAccessibleDescription<QLabel>(editor_.get(), accessibleDescription);
}

QLabel* FollowupEditorAiTest::labelStartingWith(const QString& prefix) const
{
    for (QLabel* l : editor_->findChildren<QLabel*>())
        if (l->text().startsWith(prefix))
            return l;
    return nullptr;
}

QPlainTextEdit* FollowupEditorAiTest::editorWithPlaceholder(const QString& prefix) const
{
    for (QPlainTextEdit* t : editor_->findChildren<QPlainTextEdit*>())
        if (t->placeholderText().startsWith(prefix))
            return t;
    return nullptr;
}

void FollowupEditorAiTest::send(const QString& reply)
{
    // Replaces what the field held and clicks at once, without running the event loop in between.
    // The estimate that follows the opening has therefore not been asked for yet when the click
    // starts.
    editorWithPlaceholder(S("粘贴客户"))->setPlainText(reply);
    buttonByText(editor_.get(), S("发送"))->click();
}

void FollowupEditorAiTest::balanceOnOpening_data()
{
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<QString>("balance");
    QTest::newRow("answered") << true << S("剩余 3.5 算力");
    // An unreachable service shows a dash in place of the number, so that it can't be mistaken for
    // a balance of zero.
    QTest::newRow("server down") << false << S("剩余 — 算力");
}

void FollowupEditorAiTest::balanceOnOpening()
{
    QFETCH(bool, serverUp);
    QFETCH(QString, balance);
    if (!serverUp) {
        // Read before the reset, after which server_ is null and can't tell its address.
        const QString gone = server_->baseUrl();
        server_.reset(); // nothing listens on that port any more
        address_ = std::make_unique<ScopedServiceUrl>(gone);
    }
    editor_ = open();
    // Compared without waiting: the balance, or the dash, is already in place when open() returns.
    QCOMPARE(label(S("剩余算力"))->text(), balance);
    if (serverUp) {
        // Guarded by serverUp because in the other case there is no server object left to ask.
        const QList<RecordedRequest> asked = server_->requestsFor(kStatus);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().method, QByteArray("GET"));
        QVERIFY(!asked.first().query.queryItemValue(S("deviceId")).isEmpty());
    }
}

void FollowupEditorAiTest::estimateFollowsOpeningWithTheSevenMembers()
{
    editor_ = open();
    QCOMPARE(server_->requestsFor(kEstimate).size(), 0); // not during construction
    QLabel* estimate = labelStartingWith(S("本次预估"));
    QCOMPARE(estimate->text(), S("本次预估计算中…"));
    // Waits with the event loop running, which is what lets the estimate request go out at all.
    QTRY_COMPARE(server_->requestsFor(kEstimate).size(), 1);
    const RecordedRequest r = server_->requestsFor(kEstimate).first();
    QCOMPARE(r.method, QByteArray("POST"));
    const QJsonObject body = r.json();
    // The whole list is compared, so an additional member fails the test just as a lacking one
    // does. Sorting keeps the order of the members out of it.
    QStringList keys = body.keys();
    keys.sort();
    QCOMPARE(keys, QStringList({S("customRequirements"), S("customerProfile"), S("customerReply"), S("deviceId"),
                                S("historyText"), S("ordersText"), S("styleTags")}));
    const QString profile = body.value(S("customerProfile")).toString();
    QVERIFY2(profile.startsWith(S("公司：无锡压片机厂\n联系人：李工")), qPrintable(profile));
    QVERIFY(profile.contains(S("状态：converted")));
    // One stored follow-up becomes two lines: time and method, then the content.
    QCOMPARE(body.value(S("historyText")).toString(), S("2024-06-01 10:00:00  电话\n首次报价"));
    // A second wait is needed, since the server has seen the request before its answer reaches the
    // label.
    QTRY_COMPARE(estimate->text(), S("本次预估约 0.8 算力"));
}

void FollowupEditorAiTest::sendGivesThreeSwitchableOptions()
{
    editor_ = open();
    // The blanks around the reply are there to show that it is trimmed before it is sent.
    send(S("  Your price is too high  "));
    QCOMPARE(server_->requestsFor(kAssist).size(), 1);
    const QJsonObject body = server_->requestsFor(kAssist).first().json();
    QCOMPARE(body.value(S("customerReply")).toString(), S("Your price is too high"));

    auto* card = editor_->findChild<QFrame*>(S("aiScriptCard"));
    QVERIFY(card->isVisible());
    QCOMPARE(editor_->findChild<QTabWidget*>()->currentIndex(), 1);
    QLabel* counter = labelStartingWith(S("方案 "));
    QCOMPARE(counter->text(), S("方案 1 / 3"));
    QCOMPARE(counter->toolTip(), S("方案标题1"));
    // The balance comes from the assistant's answer and replaces the 3.5 shown on opening, with no
    // further status request needed.
    QCOMPARE(label(S("剩余算力"))->text(), S("剩余 3.25 算力"));
    QVERIFY(labelStartingWith(S("本次消耗 0.25 算力")));
    QVERIFY(labelStartingWith(S("中文译文：价格太高"))->isVisible());
    QCOMPARE(label(S("状态"))->text(), S("已将客户回复发给 AI · 三条回复话术可切换复制"));
    QPushButton* chinese = buttonByText<QPushButton>(editor_.get(), S("显示中文"));
    QVERIFY(!chinese->isVisible()); // option 1 has no Chinese version

    QPushButton* prev = nullptr;
    QPushButton* next = nullptr;
    for (QPushButton* b : card->findChildren<QPushButton*>()) {
        if (b->toolTip() == S("上一条"))
            prev = b;
        if (b->toolTip() == S("下一条"))
            next = b;
    }
    // Going back from the first option wraps to the third, and going on from the third wraps to
    // the first: 1, 3, 1, 2 over the clicks below.
    prev->click();
    QCOMPARE(counter->text(), S("方案 3 / 3"));
    QCOMPARE(label(S("状态"))->text(), S("已切到方案 3（未重新计费）"));
    // Option 3 carries a Chinese script, so the button appears; after a click its text offers the
    // way back to the original.
    QVERIFY(chinese->isVisible());
    chinese->click();
    QCOMPARE(chinese->text(), S("显示原文"));
    next->click();
    QCOMPARE(counter->text(), S("方案 1 / 3"));
    next->click();
    QCOMPARE(counter->text(), S("方案 2 / 3"));
    QCOMPARE(server_->requestsFor(kAssist).size(), 1); // switching is not a new request
}

void FollowupEditorAiTest::copyWritesTheContent()
{
    editor_ = open();
    send(S("too expensive"));
    QPlainTextEdit* content = editorWithPlaceholder(S("跟进内容"));
    QPushButton* copy = buttonByText<QPushButton>(editor_.get(), S("复制话术"));
    copy->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), S("Script 1"));
    // Copying does two things: the script goes to the clipboard and the trimmed review becomes the
    // follow-up content.
    QCOMPARE(content->toPlainText(), S("客户嫌价高，已解释配置差异"));
    QCOMPARE(label(S("状态"))->text(), S("已复制并选用方案 1 · 跟进记录已写入"));
    QVERIFY(labelStartingWith(S("已由复制话术选用写入")));

    // No review: the first 80 characters of the Chinese script.
    for (QPushButton* b : editor_->findChildren<QPushButton*>())
        if (b->toolTip() == S("上一条"))
            b->click();
    // One step back from option 1 has selected option 3. The new copy replaces the earlier
    // content, and its 120 characters are cut to 80.
    copy->click();
    QCOMPARE(content->toPlainText(), QString(80, QChar(0x8BDD)));

    // The copied summary is saved as the follow-up.
    editor_->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
    QCOMPARE(editor_->result(), int(QDialog::Accepted));
    // Newest first, so the value read belongs to the follow-up just saved and not to the one from
    // init().
    QCOMPARE(book_.probe(S("SELECT content FROM followups WHERE customer_id=? ORDER BY id DESC"), {customer_}).toString(),
             QString(80, QChar(0x8BDD)));
}

void FollowupEditorAiTest::sendWithABlankReplyAsksNothing()
{
    editor_ = open();
    // Counted after opening, which has already asked for the balance.
    const int before = server_->requestCount();
    send(S("   "));
    QCOMPARE(prompts_->texts(), QStringList{S("提示|请先填写要发给 AI 的客户回复内容。")});
    QCOMPARE(server_->requestCount(), before);
}

void FollowupEditorAiTest::failedAssist_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("prompt");
    // The opening accounts for one status call; a 2 means that the failure made the editor ask for
    // the balance again.
    QTest::addColumn<int>("statusCalls");
    QTest::addColumn<QString>("status");

    // Both "ok" members are true, yet anything but three options is refused as a whole and none of
    // the two is shown.
    QTest::newRow("two options")
        << enveloped({{"ok", true}, {"options", QJsonArray{option(1), option(2)}}}) << S("AI帮写|返回话术条数异常") << 1
        << S("帮写失败");
    // The code decides the handling: the server's message is shown, the balance is refreshed and
    // the status line returns to ready instead of reporting a failure.
    QTest::newRow("insufficient power")
        << QJsonObject{{"ok", false}, {"code", "INSUFFICIENT_POWER"}, {"message", S("算力不足，请充值")}}
        << S("AI帮写|算力不足，请充值") << 2 << S("就绪 · 可点「AI帮写」");
    // Without a message from the server the prompt falls back to the editor's own text.
    QTest::newRow("plain failure") << QJsonObject{{"ok", false}} << S("AI帮写|帮写失败") << 1 << S("帮写失败");
}

void FollowupEditorAiTest::failedAssist()
{
    QFETCH(QJsonObject, answer);
    QFETCH(QString, prompt);
    QFETCH(int, statusCalls);
    QFETCH(QString, status);
    server_->setReply(kAssist, TestHttpReply::json(answer));
    editor_ = open();
    send(S("hello"));
    QCOMPARE(prompts_->texts(), QStringList{prompt});
    QCOMPARE(server_->requestsFor(kStatus).size(), statusCalls);
    QCOMPARE(label(S("状态"))->text(), status);
    QVERIFY(!editor_->findChild<QFrame*>(S("aiScriptCard"))->isVisible());
    // Sending must be possible again after a failure, or the user could not retry.
    QVERIFY(buttonByText(editor_.get(), S("发送"))->isEnabled());
}

void FollowupEditorAiTest::usedUpBalanceSendsNoAssist()
{
    // The status reply still says 3.5, so the zero can come only from the estimate. As send()
    // follows the opening directly, the editor has to learn of it during the click, before it
    // would call the assistant.
    server_->setReply(kEstimate, TestHttpReply::json(enveloped({{"estimatedPower", 0.8}, {"remaining", 0}})));
    editor_ = open();
    send(S("hello"));
    QCOMPARE(server_->requestsFor(kAssist).size(), 0);
    QCOMPARE(prompts_->records.size(), 1);
    QCOMPARE(prompts_->records.first().title, S("AI帮写"));
    QCOMPARE(server_->requestsFor(kStatus).size(), 2); // the balance is asked again
}

void FollowupEditorAiTest::confirmationStoresTheChoice()
{
    // The blank after the first comma and the two empty parts at the end must be dropped, which
    // leaves two tags to check.
    book_.ctx.settings->setString(S("ai_assist_last_style_tags_v1"), S("走心, 专业,,"));
    editor_ = open();
    QStringList checkedAtOpening;
    QString intro;
    whenModal([&](QDialog* d) {
        QCOMPARE(d->windowTitle(), S("确认使用 AI 帮写"));
        for (QLabel* l : d->findChildren<QLabel*>())
            if (l->text().startsWith(S("将综合")))
                intro = l->text();
        // Each button's state is noted before it is clicked, so the list holds what was restored
        // from the settings. The clicks then turn 专业 off and 催单 on, which leaves 走心 and 催单.
        for (QToolButton* b : d->findChildren<QToolButton*>()) {
            if (b->isChecked())
                checkedAtOpening << b->text();
            if (b->text() == S("专业") || b->text() == S("催单"))
                b->click();
        }
        d->findChild<QLineEdit*>()->setText(S("  不提价格  "));
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    buttonByText(editor_.get(), S("AI帮写"))->click();

    QCOMPARE(checkedAtOpening, QStringList({S("走心"), S("专业")}));
    QCOMPARE(intro, S("将综合客户基本信息、沟通记录、订单信息，生成三条可选促单话术。"));
    // Written back in tidy form, without the blanks and empty parts of the old value; the request
    // below carries the same tags as an array.
    QCOMPARE(book_.setting(S("ai_assist_last_style_tags_v1")), S("走心,催单"));
    QCOMPARE(book_.setting(S("ai_assist_last_custom_req_v1")), S("不提价格"));
    QCOMPARE(server_->requestsFor(kAssist).size(), 1);
    const QJsonObject body = server_->requestsFor(kAssist).first().json();
    QCOMPARE(body.value(S("styleTags")).toArray(), QJsonArray({S("走心"), S("催单")}));
    QCOMPARE(body.value(S("customRequirements")).toString(), S("不提价格"));
    QCOMPARE(label(S("状态"))->text(), S("已生成三条可选话术 · 切换后复制即选用"));
}

void FollowupEditorAiTest::confirmationCancelledChangesNothing()
{
    book_.ctx.settings->setString(S("ai_assist_last_style_tags_v1"), S("温和"));
    // A remaining 0.5 is below the estimated 0.8 but above zero, so the dialog still opens and
    // adds its warning.
    server_->setReply(kEstimate, TestHttpReply::json(enveloped({{"estimatedPower", 0.8}, {"remaining", 0.5}})));
    editor_ = open();
    QStringList shown;
    whenModal([&shown](QDialog* d) {
        // Hidden labels are skipped, so the warning counts only when the user can see it.
        for (QLabel* l : d->findChildren<QLabel*>())
            if (l->isVisible() && (l->text().startsWith(S("预估约")) || l->text().startsWith(S("当前余额"))))
                shown << l->text();
        // Changes the choice before cancelling; otherwise the unchanged setting checked below
        // would prove nothing.
        for (QToolButton* b : d->findChildren<QToolButton*>())
            b->setChecked(true);
        d->reject();
    });
    buttonByText(editor_.get(), S("AI帮写"))->click();
    QCOMPARE(shown, QStringList({S("预估约 0.8 算力\n当前剩余 0.5 算力\n确认后执行；实际按算力扣减，通常低于预估。"),
                                 S("当前余额低于预估，仍可尝试；若实际超出将扣尽余额并返回结果。")}));
    QCOMPARE(label(S("状态"))->text(), S("已取消帮写"));
    QCOMPARE(book_.setting(S("ai_assist_last_style_tags_v1")), S("温和"));
    QCOMPARE(server_->requestsFor(kAssist).size(), 0);
}

void FollowupEditorAiTest::saveWaitsWhileTheAssistantWorks()
{
    // The delay holds the editor in its wait long enough for the handler below to act.
    server_->setReply(kAssist, TestHttpReply::json(threeOptions()).late(1500));
    editor_ = open();
    // With content filled in, the later save succeeds, so the first one is held back by the wait
    // and not by an empty form.
    editorWithPlaceholder(S("跟进内容"))->setPlainText(S("等 AI 的时候保存"));
    QPushButton* save = editor_->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
    bool overlayShown = false;
    bool sendEnabled = true;
    QObject::connect(server_.get(), &TestHttpServer::requestReceived, editor_.get(), [&](const RecordedRequest& r) {
        // Balance and estimate requests raise the same signal and are let through without action.
        if (r.route != kAssist)
            return;
        overlayShown = editor_->findChild<QFrame*>(S("aiThinking"))->isVisible();
        sendEnabled = buttonByText(editor_.get(), S("发送"))->isEnabled();
        save->click(); // inside the assistant's wait
    });
    send(S("hello"));
    QVERIFY(overlayShown);
    QVERIFY(!sendEnabled);
    // Still just the follow-up from init(): the click made during the wait saved nothing and was
    // not carried out later either.
    QCOMPARE(book_.probe(S("SELECT COUNT(*) FROM followups WHERE customer_id=?"), {customer_}).toInt(), 1);
    QVERIFY(editor_->isVisible());
    QVERIFY(!editor_->findChild<QFrame*>(S("aiThinking"))->isVisible());
    save->click();
    QCOMPARE(editor_->result(), int(QDialog::Accepted));
    QCOMPARE(book_.probe(S("SELECT COUNT(*) FROM followups WHERE customer_id=?"), {customer_}).toInt(), 2);
}

void FollowupEditorAiTest::lateAnswerForAClosedEditorIsDropped()
{
    server_->setReply(kAssist, TestHttpReply::json(threeOptions()).late(800));
    editor_ = open();
    QObject::connect(server_.get(), &TestHttpServer::requestReceived, editor_.get(), [this](const RecordedRequest& r) {
        // Closes the dialog while the click is waiting. The object lives on, so its result and its
        // card can still be examined afterwards.
        if (r.route == kAssist)
            editor_->reject();
    });
    send(S("hello"));
    QCOMPARE(editor_->result(), int(QDialog::Rejected));
    QVERIFY(!editor_->findChild<QFrame*>(S("aiScriptCard"))->isVisible());
    QVERIFY(prompts_->records.isEmpty());
    QCOMPARE(book_.probe(S("SELECT value FROM app_settings WHERE key=?"), {S("form_draft:followup:%1").arg(customer_)})
                 .toString()
                 .contains(S("hello")),
             true); // the reply typed just before was kept as a draft on closing

    // Destroyed while the answer is on its way: nothing touches the gone dialog.
    editor_ = open();
    // The earlier connection ended with the first editor, its context object. Here the editor is
    // destroyed by a zero timer, from the event loop of the wait rather than inside the signal
    // that is being delivered to it.
    QObject::connect(server_.get(), &TestHttpServer::requestReceived, editor_.get(), [this](const RecordedRequest& r) {
        if (r.route == kAssist)
            QTimer::singleShot(0, editor_.get(), [this] { editor_.reset(); }); // still inside the wait
    });
    // Becomes null by itself when the editor is destroyed, which proves after the click that the
    // deletion really happened during it.
    QPointer<FollowupEditor> watched(editor_.get());
    editorWithPlaceholder(S("粘贴客户"))->setPlainText(S("hello again"));
    QPushButton* sendButton = buttonByText<QPushButton>(editor_.get(), S("发送"));
    sendButton->click();
    QVERIFY(!watched);
}

TAVRIN_WIDGET_TEST_MAIN(FollowupEditorAiTest)
#include "tst_followupeditorai.moc"
