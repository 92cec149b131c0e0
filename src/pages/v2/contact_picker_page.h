#pragma once
// The full-screen picker of broadcast-list recipients among the account's server contacts: letter
// sections with pinned headers, a search that settles after a short pause, ticks and select-all on
// what the search shows, and each contact's reputation band once the backend reports it.
//
//   auto* picker = new ContactPickerPage(listName, alreadyChosenPhones);
//   cc::whenDone(Navigator::of(this)->push(picker), this, [](QFuture<QVariant> f) {
//       if (auto picked = ContactPickerPage::resultOf(f)) ...;   // nothing: closed without confirming
//   });
//
// The route ends with the ticked contacts (never an empty list) when the operator confirms, and
// without a value when the picker is closed (its close control, Esc).
#include "widgets/cc_check_list.h"

#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <optional>

class CCCheckListModel;
class CCCheckListView;
class CCOverlayScaffold;
class CCPrimaryButton;
class CCSearchField;
class CCSelectAllRow;
class QStackedLayout;
class QTimer;
class StyledLabel;

struct PickedContact {
    QString name;   // the phone itself when the contact has no name
    QString phone;  // normalized (normalizePhone)

    // One server contact row ("name", else "shortName"; "username" the number); nothing for a row
    // without a usable number ("", "0"). A name left empty is the phone.
    static std::optional<PickedContact> fromJson(const QJsonObject& row);
    bool operator==(const PickedContact&) const = default;
};
Q_DECLARE_METATYPE(PickedContact)
Q_DECLARE_METATYPE(QList<PickedContact>)

// Trims the text, keeps a leading "+" and every ASCII digit, drops everything else; "" when no digit
// is left. "+971 (50) 123-45.67" gives "+971501234567"; "00 9 7+1" gives "00971".
QString normalizePhone(const QString& text);

class ContactPickerPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchPauseMs = 200;
    static constexpr int kListEndSpace = 140;

    enum class LoadState { Loading, Ready, Error, Empty };

    // title: the list's name as the caller has it (may be blank); preselected: normalized phones,
    // ticked at the start in this order. searchPauseMs: the pause before a typed search applies.
    ContactPickerPage(const QString& title, const QStringList& preselected, QWidget* parent = nullptr,
                      int searchPauseMs = kSearchPauseMs);

    // The contacts a route of this page ended with; nothing when it ended without confirming.
    static std::optional<QList<PickedContact>> resultOf(const QFuture<QVariant>& route);

    LoadState loadState() const { return m_state; }
    const QList<PickedContact>& contacts() const { return m_contacts; }
    // The ticked phones, in their order (preselected first, then as ticked).
    QStringList selected() const;
    QString query() const { return m_query; }
    // The letter sections shown, in order, each with its phones in display order.
    QList<std::pair<QString, QStringList>> sections() const;
    QString bandOf(const QString& phone) const { return m_bands.value(phone); }
    // The badge a band shows (an empty text: none).
    static CCCheckListBadge bandBadge(const QString& band);
    // The avatar tone of a name.
    static QColor _avatarColor(const QString& name);
    // The section a name stands under: its first code unit upper-cased when an ASCII letter, else "#".
    static QString sectionOf(const QString& name);

    // The controls, for tests and screenshots.
    CCSearchField* searchField() const { return m_search; }
    CCSelectAllRow* selectAllRow() const { return m_selectAll; }
    CCCheckListView* listView() const { return m_view; }
    CCCheckListModel* listModel() const { return m_model; }
    CCPrimaryButton* confirmButton() const { return m_confirm; }
    QString subtitleText() const;
    QString noMatchText() const;   // "" while not shown
    QString moreText() const;      // "+2 more", "" while not shown
    int avatarStackCount() const;  // the overlapping avatars of the confirm bar
    QWidget* stateView() const;    // the spinner or empty state shown instead of the list

    // Runs the search as the field's edit would, and at once (no pause).
    void _onSearch(const QString& text);
    void _toggle(const QString& phone);
    void _toggleAll();
    void _confirm();
    QFuture<void> _load();

signals:
    // The contacts load (or a Retry) has ended.
    void loadEnded();
    // The band reply has been applied (or dropped).
    void bandsEnded();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    class AvatarStack;
    void _fetchBands();
    void _applyRows();
    void _refresh();
    void _close();

    QString m_title;
    LoadState m_state = LoadState::Loading;
    QList<PickedContact> m_contacts;
    QHash<QString, QString> m_names;
    QHash<QString, QString> m_bands;
    QString m_query;
    QTimer* m_debounce = nullptr;
    int m_loadGeneration = 0;

    CCOverlayScaffold* m_scaffold = nullptr;
    StyledLabel* m_subtitle = nullptr;
    QStackedLayout* m_bodyStack = nullptr;
    QWidget* m_ready = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_error = nullptr;
    QWidget* m_empty = nullptr;
    CCSearchField* m_search = nullptr;
    CCSelectAllRow* m_selectAll = nullptr;
    CCCheckListModel* m_model = nullptr;
    CCCheckListView* m_view = nullptr;
    StyledLabel* m_noMatch = nullptr;
    QWidget* m_footer = nullptr;
    AvatarStack* m_stack = nullptr;
    StyledLabel* m_more = nullptr;
    QWidget* m_stackRow = nullptr;
    CCPrimaryButton* m_confirm = nullptr;
};
