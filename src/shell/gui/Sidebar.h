#pragma once

#include <QFrame>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tavrin {

class SettingsService;

// The left column of the main window: brand, the sectioned page list, the open book and the
// version. It only reports clicks; the window navigates and feeds it.
class Sidebar : public QFrame
{
    Q_OBJECT
public:
    explicit Sidebar(QWidget* parent = nullptr);

    void setLayoutModel(SettingsService* settings);
    void rebuildItems();
    void selectPage(const QString& pageId);
    void setBookName(const QString& name);
    void setDueCount(int count);
    void setCompact(bool compact);
    void refreshBrandMark(SettingsService* settings);
    void setMutedColor(const QString& color);

signals:
    void pageRequested(QString pageId);
    void customizeSectionRequested(QString sectionId, QString sectionTitle);
    void booksRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A heading row and the "≡" button laid over it.
    struct SectionMenu
    {
        QListWidgetItem* row = nullptr;
        QPointer<QPushButton> button;
    };

    void addSectionHeader(const QString& sectionId, const QString& sectionTitle);
    void placeSectionMenus();
    void onItemClicked(QListWidgetItem* item);
    void onMovedByKey(QListWidgetItem* item);
    void markShownPage();
    QListWidgetItem* rowOf(const QString& pageId) const;
    void showBookName();
    QString versionText() const;

    SettingsService* settings_ = nullptr;
    QLabel* brandMark_ = nullptr;
    QLabel* brandTitle_ = nullptr;
    QLabel* brandSlogan_ = nullptr;
    QWidget* footer_ = nullptr;
    QLabel* bookLabel_ = nullptr;
    QPushButton* switchButton_ = nullptr;
    QLabel* versionLabel_ = nullptr;
    QListWidget* navList_ = nullptr;
    QPixmap brandPixmap_;
    int dueCount_ = 0;
    bool updating_ = false;
    bool compact_ = false;
    // The page last marked by selectPage: the mark stays there while the keyboard passes
    // over an entry that only opens a dialog.
    QString shownPageId_;
    QString bookName_;
    QList<SectionMenu> sectionMenus_;
    QWidget* navViewport_ = nullptr; // where the rows are drawn; the buttons follow it
};

} // namespace tavrin
