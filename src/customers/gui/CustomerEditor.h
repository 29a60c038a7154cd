#pragma once

#include "common/KeptValue.h"
#include "storage/Customer.h"

#include <QDialog>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QWidget;

namespace tavrin {

class AppContext;
class CompanyNameBanner;

// Adds a customer (no id) or edits one. Every change is kept as an automatic draft, so a
// cancelled or interrupted edit comes back the next time the same customer is opened.
// Editing writes back only what the user changed: every field remembers the stored value
// and what it showed for it, so a value the form cannot show exactly stays as stored.
class CustomerEditor : public QDialog
{
    Q_OBJECT
public:
    CustomerEditor(AppContext& context, std::optional<qint64> customerId, QWidget* parent = nullptr);
    ~CustomerEditor() override;

    // Fills a new customer's form from a record of elsewhere; does nothing when editing.
    void prefillFrom(const Customer& customer);
    // The accept step: validates, stores, clears the draft and accepts.
    void save();
    void importFromOtherBook();

    // Set by a successful save, and when customers were imported directly.
    bool saved = false;
    bool wasSaved() const { return saved; }

    QString qualityValue() const;
    QString sourceValue() const;
    void setQuality(const QString& text);
    void setSource(const QString& text);
    QJsonObject draftJson() const;

    void openFilesFolder();
    void openContractFolder();
    void bindFilesFolder();
    void bindContractFolder();
    void createFilesFolder();
    void createContractFolder();
    void refreshFolderLabels();

private:
    // One text column of the record and the widget text that shows it.
    struct ShownText
    {
        QString Customer::*member = nullptr;
        QString entryKey; // the entry-field setting's key; empty when always shown
        std::function<QString()> read;
        KeptValue<QString> kept;
    };

    void buildForm();
    QWidget* buildBasicGroup();
    QWidget* buildMainGroup();
    QWidget* buildFolderGroup();
    QWidget* buildCustomFieldGroup();
    void setTabOrderFollowingLayout();

    QWidget* entryField(const QString& key, QWidget* field);
    void hideUnlistedEntryFields();
    bool isEntryFieldShown(const QString& key) const;
    void fillFrom(const Customer& customer, bool ownRecord);
    void keepShownValues();
    Customer recordFromForm() const;
    void refreshStoredSourceHint();
    void refreshRecordStamp();
    void updateSourceNote();
    void onStatusChanged();
    void askEndReason();
    void refreshSameNameHint();
    QString statusKey() const;
    void selectStatus(const QString& key);
    void setFirstContactFromText(const QString& text);
    QString firstContactText() const;
    QString firstContactValue() const;

    void persistFolderPaths();
    QString askFolderName(const QString& baseName, const QString& suffix);
    bool createFolderUnder(const QString& title, const QString& start, const QString& suffix, QString* target,
                           QString* parentPath);

    void restoreDraft();
    void applyDraft(const QJsonObject& draft);
    void setupDraftAutosave();
    void scheduleDraftSave();
    void saveDraft();
    void flushPendingDraft();

    AppContext& context_;
    std::optional<qint64> customerId_;
    bool draftSuppressed_ = false;
    bool wasBlacklisted_ = false;
    int loadedPinGroup_ = 0;
    QString draftKey_;
    QTimer* draftTimer_ = nullptr;
    QString filesFolderPath_;
    QString contractFolderPath_;
    CompanyNameBanner* banner_ = nullptr;

    // What the form was filled from: the stored record in edit mode (own record), else a new
    // record or the one picked from another book. Unlisted entry fields take its values.
    Customer base_;
    // Edit mode with the customer found: unedited fields give back the stored values.
    bool keepsStored_ = false;
    // The stored record's editable columns as they are now, so a draft can tell whether the
    // record was changed after the draft was based on it.
    QString recordStamp_;
    QStringList shownEntryFields_;
    QHash<QString, QWidget*> entryFieldWidgets_;
    QList<ShownText> texts_;
    KeptValue<QString> source_;
    KeptValue<QString> quality_;
    KeptValue<QString> status_;
    KeptValue<QString> firstContact_;
    KeptValue<QString> reason_;
    KeptValue<QString> filesFolder_;
    KeptValue<QString> contractFolder_;
    KeptValue<int> wechatAdded_;
    KeptValue<int> pinGroup_; // shown as the bottom box
    QHash<QString, KeptValue<QString>> customValues_;

    QDateTimeEdit* firstContactEdit_ = nullptr;
    QComboBox* countryBox_ = nullptr;
    QComboBox* industryBox_ = nullptr;
    QButtonGroup* qualityGroup_ = nullptr;
    QRadioButton* qualityA_ = nullptr;
    QRadioButton* qualityB_ = nullptr;
    QRadioButton* qualityC_ = nullptr;
    QButtonGroup* sourceGroup_ = nullptr;
    QList<QRadioButton*> sourceButtons_;
    QLabel* sourceNoteLabel_ = nullptr;
    QLabel* storedSourceHint_ = nullptr;
    QLineEdit* sourceNoteEdit_ = nullptr;
    QComboBox* statusBox_ = nullptr;
    QComboBox* progressBox_ = nullptr;

    QWidget* blacklistPanel_ = nullptr;
    QLineEdit* reasonEdit_ = nullptr;
    QCheckBox* bottomBox_ = nullptr;
    QLineEdit* companyEdit_ = nullptr;
    QLabel* sameNameHint_ = nullptr;
    QLineEdit* contactEdit_ = nullptr;
    QLineEdit* phoneEdit_ = nullptr;
    QLineEdit* emailEdit_ = nullptr;
    QCheckBox* wechatAddedBox_ = nullptr;
    QLineEdit* wechatEdit_ = nullptr;
    QLineEdit* addressEdit_ = nullptr;
    QLineEdit* dealSubjectEdit_ = nullptr;
    QLineEdit* contractNoEdit_ = nullptr;

    QLabel* filesPathLabel_ = nullptr;
    QLabel* contractPathLabel_ = nullptr;
    QList<QPushButton*> folderButtons_;

    QPlainTextEdit* invoiceEdit_ = nullptr;
    QPlainTextEdit* notesEdit_ = nullptr;
    QHash<QString, QLineEdit*> customFieldEdits_;
    QList<QLineEdit*> customFieldOrder_;

    QPushButton* importButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};

} // namespace tavrin
