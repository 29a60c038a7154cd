#pragma once

#include "update/UpgradeInfo.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tavrin {

// Shows an update announcement, downloads, verifies and installs the package on a worker
// thread, then restarts into the new version. Private to the update module.
class UpgradeDialog : public QDialog
{
    Q_OBJECT
public:
    UpgradeDialog(QWidget* parent, const UpgradeInfo& info, bool exitMode);
    ~UpgradeDialog() override;

    void applyInfo(const UpgradeInfo& info, const QString& error);
    void recheck();
    void doUpgrade();
    void onCloseClicked();
    bool confirmExit();

    // Called on the GUI thread with what the worker posted.
    void showProgress(qint64 received, qint64 total);
    void showInstalling();
    void onDownloadFinished(const QString& path, const QString& error, const QString& version, const QString& root,
                            bool downloaded);

    bool isDownloading() const { return downloading_; }
    bool isExitMode() const { return exitMode_; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The close button, Escape and the window's close alike; true when the dialog closed.
    bool tryClose();
    void startDownload(const QString& root);

    UpgradeInfo info_;
    bool exitMode_ = false;
    bool quitConfirmed_ = false;
    bool downloading_ = false;
    QLabel* latestLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QPlainTextEdit* notesView_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* downloadButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* recheckButton_ = nullptr;
};

} // namespace tavrin
