#pragma once
// Adds a knowledge item of one type or edits one: the type's own fields, the Details shared by every
// type (language, category, tags, priority) and, for products, the Photos panel (stored photos,
// removable at once, and photos picked here that upload one after another once the item is saved).
// One save sends the type's keys only; the form then closes with true. Pushed by a type list as
// "KnowledgeForm:" + the type key; the back arrow closes it without a result.
#include "api/api_transport.h"
#include "model/knowledge_item_model.h"
#include "platform/ordered_json.h"

#include <QDate>
#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class CCChip;
class CCDropDown;
class CCPrimaryButton;
class CCSegmentedControl;
class CCTextField;
class FlowLayout;
class MediaAttachmentController;
class QAbstractButton;
class QVBoxLayout;
class StyledLabel;

class KnowledgeItemFormPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxPhotos = 5;
    static inline const QStringList kPhotoExtensions{"jpg", "jpeg", "png", "webp"};

    // "KnowledgeForm:" + type key.
    static QString routeName(const QString& type) { return QStringLiteral("KnowledgeForm:") + type; }

    // What the uploads after a save came to.
    struct PhotoUploads {
        int failed = 0;
        bool unavailable = false;  // some upload was answered 503
    };
    // Uploads the files one after another to the item's photos; a failure does not stop the rest.
    // It holds only the id and the paths, so it goes on (and finishes) when the form is gone.
    static QFuture<PhotoUploads> uploadPhotos(const QString& itemId, const QStringList& paths);
    // The snack bar text of a save that succeeded.
    static QString savedText(const PhotoUploads& uploads);

    // A stored date: "yyyy-MM-dd" or a date-time, whose date is taken as written (no conversion).
    static std::optional<QDate> parseStoredDate(const QString& text);
    // Lines of a text, each trimmed, empty ones dropped; parts of a comma list the same way.
    static QStringList nonEmptyLines(const QString& text);
    static QStringList commaParts(const QString& text);
    // The priority typed, as the number sent: 0 for empty text, letters, "nan", "inf", overflow.
    static OrderedJson priorityValue(const QString& text);

    KnowledgeItemFormPage(const KnowledgeTypeMeta& meta, const std::optional<KnowledgeItem>& item,
                          QWidget* parent = nullptr);
    ~KnowledgeItemFormPage() override;

    bool _isEdit() const { return item.has_value(); }
    const QString& _type() const { return meta.type; }
    bool isSaving() const { return _saving; }

    // The body a save would send now.
    OrderedJson requestBody() const;
    OrderedJson _buildStructured() const;

    // For tests and screenshots: the controls by what they hold.
    CCTextField* _c(const QString& key) const;  // a text key of `structured`
    CCTextField* categoryField() const { return _categoryCtrl; }
    CCTextField* tagsField() const { return _tagsCtrl; }
    CCTextField* priorityField() const { return _priorityCtrl; }
    CCDropDown* optionMenu() const { return m_menu; }  // subject, policy type or trigger
    CCSegmentedControl* languageControl() const { return m_language; }
    CCSegmentedControl* toneControl() const { return m_tone; }
    QList<CCChip*> availabilityChips() const { return m_availability; }
    QAbstractButton* dateChip(bool start) const { return start ? m_startChip : m_endChip; }
    QString dateChipText(bool start) const;
    CCPrimaryButton* saveButton() const { return m_save; }
    QString title() const;
    // Photos: the tiles' remove buttons in order (stored first), the add tile (null when hidden),
    // the pending note ("" when hidden), the controller of pending photos.
    QList<QAbstractButton*> photoRemoveButtons() const;
    QAbstractButton* addPhotoTile() const;
    QString pendingNote() const;
    MediaAttachmentController* pendingPhotos() const { return _attach; }
    const QStringList& storedPhotoUrls() const { return _imageUrls; }
    const QStringList& storedPhotoKeys() const { return _imageKeys; }
    // The most photos the picker may still hold (5 minus the stored keys).
    int pickerLimit() const { return kMaxPhotos - int(_imageKeys.size()); }
    int freePhotoPlaces() const;

    void _save();
    void _pickPhotos();
    void _deleteServerImage(int index);
    void _pickDate(bool start);

signals:
    // The save's request went out / came back (tests wait on it).
    void saveEnded();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void _prefill();
    QWidget* _typeFields();
    QWidget* _detailsPanel();
    QWidget* _photosSection();
    CCTextField* _field(const QString& label, const QString& key, const QString& hint, int lines, bool rtlAware,
                        bool mono = false);
    CCDropDown* _enumDropdown(const KnowledgeVocabulary& vocabulary, QString* value);
    QWidget* _dateChip(const QString& label, bool start);
    void _setSaving(bool saving);
    void _refreshDates();
    void _refreshPhotos();
    void _finishSave(const PhotoUploads& uploads);

    const KnowledgeTypeMeta meta;
    const std::optional<KnowledgeItem> item;

    QHash<QString, CCTextField*> _controllers;
    CCTextField* _categoryCtrl = nullptr;
    CCTextField* _tagsCtrl = nullptr;
    CCTextField* _priorityCtrl = nullptr;
    bool _saving = false;
    QString _subject = QStringLiteral("address");
    QString _policyType = QStringLiteral("refund");
    QString _trigger = QStringLiteral("asks_human");
    bool _available = true;
    int _toneIndex = 0;
    int _languageIndex = 2;
    std::optional<QDate> _startDate, _endDate;
    // A stored date the form cannot read goes back as stored unless a new one is picked.
    QString _startStored, _endStored;
    QStringList _imageUrls, _imageKeys;
    MediaAttachmentController* _attach = nullptr;

    QVBoxLayout* m_column = nullptr;
    CCDropDown* m_menu = nullptr;
    CCSegmentedControl* m_language = nullptr;
    CCSegmentedControl* m_tone = nullptr;
    QList<CCChip*> m_availability;
    QAbstractButton* m_startChip = nullptr;
    QAbstractButton* m_endChip = nullptr;
    CCPrimaryButton* m_save = nullptr;
    QWidget* m_photoTiles = nullptr;
    FlowLayout* m_photoFlow = nullptr;
    StyledLabel* m_pendingNote = nullptr;
    QList<QAbstractButton*> m_removeButtons;
    QAbstractButton* m_addTile = nullptr;
};
