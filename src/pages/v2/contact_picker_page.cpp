/*
 * Shows a full-page contact picker and hands the ticked contacts back to whoever opened the route.
 * _load() fetches the rows, keeps one contact per phone, and _applyRows() sorts them into the
 * check-list model, after which _fetchBands() adds badges. The model owns the ticks and the search
 * filter; whenever its selection, the query or the load state changes, _refresh() redraws what
 * depends on them from scratch. Phones are the keys throughout: m_names, the model's rows and the
 * selection share the spelling normalizePhone() gives. _confirm() pops the route with a list that
 * resultOf() reads back, while _close() pops it without one.
 */
#include "pages/v2/contact_picker_page.h"

#include "api/broadcast_endpoints.h"
#include "model/json_read.h"
#include "pages/v2/busy_spinner.h"
#include "platform/future_utils.h"
#include "platform/navigator.h"
#include "theme/app_colors.h"
#include "utils/shown_name.h"
#include "theme/app_type.h"
#include "widgets/cc_avatar.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_check_list.h"
#include "widgets/cc_checkable_list_tile.h"
#include "widgets/cc_common.h"
#include "widgets/cc_empty_state.h"
#include "widgets/cc_overlay.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_search_field.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

// Keeps only ASCII digits, plus a leading "+" when it is the very first character after trimming:
// " +1 (555) 010-2" becomes "+15550102", but "(+44) 20" becomes "4420". Text with no digit at all,
// a lone "+" included, gives an empty string, which callers treat as no phone.
QString normalizePhone(const QString& text)
{
    const QString trimmed = text.trimmed();
    QString digits;
    digits.reserve(trimmed.size() + 1);
    for (const QChar c : trimmed)
        if (c >= u'0' && c <= u'9') digits.append(c);
    if (digits.isEmpty()) return {};
    return trimmed.startsWith(u'+') ? QStringLiteral("+") + digits : digits;
}

// Turns one reply row into a contact, or nullopt when it has no usable number. The phone is read
// from "username" and normalized first because it also serves as the fallback name.
std::optional<PickedContact> PickedContact::fromJson(const QJsonObject& row)
{
    const QString phone = normalizePhone(JsonRead::textForm(row.value(u"username")));
    // Only the exact text "0" counts as no number here; "+0" or "00" would pass.
    if (phone.isEmpty() || phone == u"0") return std::nullopt;
    // A present name, even an empty one, wins over the short name.
    const QJsonValue name = row.value(u"name");
    QString shown = ShownName::of(JsonRead::textForm(JsonRead::isAbsent(name) ? row.value(u"shortName") : name)).trimmed();
    // A name that is blank after trimming is replaced by the phone, so a contact from here always
    // has something to show, sort by and search.
    if (shown.isEmpty()) shown = phone;
    return PickedContact{shown, phone};
}

namespace {

constexpr int kStackAvatars = 4;
constexpr qreal kStackStep = 18;
constexpr qreal kStackCircle = 32;
// The face is the 32 px circle less a 2 px ring on both sides; it has to agree with the inset used
// in paintEvent().
constexpr qreal kStackAvatar = 28;

// The ASCII digits of a phone (what tells two spellings of one number apart from two numbers).
QString digitsOf(const QString& phone)
{
    QString out;
    for (const QChar c : phone)
        if (c >= u'0' && c <= u'9') out.append(c);
    return out;
}

} // namespace

// The first ticked phones as overlapping avatars in cream rings.
class ContactPickerPage::AvatarStack : public QWidget {
public:
    explicit AvatarStack(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }
    void set(QList<std::pair<QString, QColor>> entries)
    {
        m_entries = std::move(entries);
        const int k = int(m_entries.size());
        // Each avatar after the first adds one 18 px step to a full circle: four take 3 * 18 + 32
        // = 86 px. The empty case is separate because the formula would still give 14 px.
        setFixedSize(k == 0 ? 0 : int((k - 1) * kStackStep + kStackCircle), int(kStackCircle));
        update();
    }
    int count() const { return int(m_entries.size()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (int i = 0; i < m_entries.size(); ++i) {
            // In a right-to-left layout the stack starts at the right edge: with a width of 86 the
            // first circle sits at 54 and the next at 36. Later circles are painted over earlier
            // ones in both directions.
            const qreal x = rtl ? width() - kStackCircle - i * kStackStep : i * kStackStep;
            const QRectF ring(x, 0, kStackCircle, kStackCircle);
            p.setPen(Qt::NoPen);
            p.setBrush(AppColors::cream);
            p.drawEllipse(ring);
            const QRectF face = ring.adjusted(2, 2, -2, -2);
            // The clip must be undone on every pass, or the next cream ring would be cut to this
            // face's circle.
            p.save();
            QPainterPath clip;
            clip.addEllipse(face);
            p.setClipPath(clip);
            CCAvatar::paint(p, face, {m_entries[i].first, m_entries[i].second, kStackAvatar, {}}, QImage());
            p.restore();
        }
    }

private:
    QList<std::pair<QString, QColor>> m_entries;
};

ContactPickerPage::ContactPickerPage(const QString& title, const QStringList& preselected, QWidget* parent,
                                     int searchPauseMs)
    : QWidget(parent), m_title(title)
{
    setObjectName(QStringLiteral("contactPickerPage"));
    // Focusable for Esc, but never by a click, which would take the keys from the search field.
    setFocusPolicy(Qt::TabFocus);
    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(searchPauseMs);
    // Reads the field when the pause ends rather than at the keystroke, so a burst of typing leads
    // to one search with the latest text.
    connect(m_debounce, &QTimer::timeout, this, [this] { _onSearch(m_search->controller()->text()); });

    m_model = new CCCheckListModel(this);
    m_model->setFooterHeight(kListEndSpace);
    // Repeats are dropped but the order is kept, since the order of the selected keys is the order
    // of the avatars and of the confirmed list.
    QStringList unique;
    for (const QString& phone : preselected)
        if (!unique.contains(phone)) unique << phone;
    m_model->setSelectedKeys(unique);
    // Connected only after the preselection is set: _refresh() touches widgets that are created
    // further down.
    connect(m_model, &CCCheckListModel::selectionChanged, this, [this] { _refresh(); });

    // On the scrim: the subtitle, the search and the spinner. The rows, the select-all line and the
    // states stand on the task's cream surface, in the colours meant for it.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    const int side = CCOverlayScaffold::sideMargin;
    column->setContentsMargins(side, 10, side, side);
    column->setSpacing(10);
    // 'to "<list name>"': the name keeps its own direction inside the sentence.
    m_subtitle = new StyledLabel(ccIsolateQuotes(subtitleText()), AppType::caption().withColor(AppColors::faint), body);
    m_subtitle->setElideMode(Qt::ElideRight);
    m_subtitle->setLayoutDirection(ccSentenceDirOf(subtitleText()));
    column->addWidget(m_subtitle);

    m_bodyStack = new QStackedLayout;
    column->addLayout(m_bodyStack, 1);

    // Ready: the search, select-all and the painted list.
    m_ready = new QWidget(body);
    auto* ready = new QVBoxLayout(m_ready);
    ready->setContentsMargins(0, 0, 0, 0);
    ready->setSpacing(10);
    // Typing only restarts the timer, while clearing searches at once with an empty query. Both
    // callbacks reach the field through this, so they find m_search assigned by the time they run.
    m_search = new CCSearchField({QStringLiteral("Search name or number"),
                                  [this](const QString&) { m_debounce->start(); },
                                  [this] {
                                      m_debounce->stop();
                                      m_search->controller()->clear();
                                      m_debounce->stop();  // clear() reported an edit
                                      _onSearch(QString());
                                  }},
                                 m_ready);
    ready->addWidget(m_search);
    auto* rows = new QWidget;
    auto* rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(4);
    m_selectAll = new CCSelectAllRow({0, 0, AppColors::gold, [this] { _toggleAll(); }, QStringLiteral("Select All")},
                                     rows);
    auto* selectAll = new QHBoxLayout;
    selectAll->setContentsMargins(14, 0, 14, 0);
    selectAll->addWidget(m_selectAll);
    rowsColumn->addLayout(selectAll);
    m_view = new CCCheckListView(m_model, rows);
    m_view->setObjectName(QStringLiteral("pickerList"));
    rowsColumn->addWidget(m_view, 1);
    m_noMatch = new StyledLabel(QString(), AppType::body().withColor(AppColors::muted), rows);
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_noMatch->setWordWrap(true);
    rowsColumn->addWidget(m_noMatch, 1);
    ready->addWidget(CCOverlayScaffold::surface(rows, m_ready, QMargins(0, 8, 0, 6)), 1);
    m_bodyStack->addWidget(m_ready);

    m_loading = new QWidget(body);
    auto* loading = new QVBoxLayout(m_loading);
    loading->addWidget(new BusySpinner(30, AppColors::gold, m_loading), 0, Qt::AlignCenter);
    m_bodyStack->addWidget(m_loading);

    auto* retry = new CCPrimaryButton({QStringLiteral("Retry"), [this] { _load(); }, false, std::nullopt, true, 52});
    retry->setObjectName(QStringLiteral("retryButton"));
    m_error = CCOverlayScaffold::surface(
        new CCEmptyState({Icon::group, QStringLiteral("Couldn\u2019t load contacts"),
                          QStringLiteral("Something went wrong fetching your contacts."), AppColors::rose},
                         retry),
        body);
    m_bodyStack->addWidget(m_error);
    m_empty = CCOverlayScaffold::surface(
        new CCEmptyState({Icon::group, QStringLiteral("No contacts found"),
                          QStringLiteral("There are no contacts on this device. Go back and use \u201cPaste "
                                         "numbers\u201d to add recipients manually."),
                          AppColors::gold},
                         nullptr),
        body);
    m_bodyStack->addWidget(m_empty);

    // The confirm bar: the first ticked as avatars, "+n more", and the button.
    m_footer = new QWidget(this);  // handed to the scaffold while the list shows
    m_footer->hide();
    auto* footer = new QVBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(10);
    m_stackRow = new QWidget(m_footer);
    auto* stackRow = new QHBoxLayout(m_stackRow);
    stackRow->setContentsMargins(0, 0, 0, 0);
    stackRow->setSpacing(8);
    m_stack = new AvatarStack(m_stackRow);
    stackRow->addWidget(m_stack);
    m_more = new StyledLabel(QString(), AppType::caption().withColor(AppColors::cream).withWeight(700), m_stackRow);
    stackRow->addWidget(m_more);
    stackRow->addStretch(1);
    footer->addWidget(m_stackRow);
    m_confirm = new CCPrimaryButton({}, m_footer);
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    footer->addWidget(m_confirm);

    m_scaffold = new CCOverlayScaffold({QStringLiteral("Add recipients"), body, nullptr, nullptr, [this] { _close(); }},
                                       this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);

    // Has to come after every widget above exists, as _refresh() uses nearly all of them. _load()
    // then bumps the generation and starts the first request.
    _refresh();
    _load();
}

// Gives nullopt for a route still open, one that ended without a result, or one whose value is not
// a contact list. Checking isFinished() first matters because QFuture::result() blocks until a
// result arrives. _confirm() refuses an empty selection, so a list from this page has at least one
// contact.
std::optional<QList<PickedContact>> ContactPickerPage::resultOf(const QFuture<QVariant>& route)
{
    if (!route.isFinished() || route.resultCount() == 0) return std::nullopt;
    const QVariant value = route.result();
    if (!value.canConvert<QList<PickedContact>>()) return std::nullopt;
    return value.value<QList<PickedContact>>();
}

QStringList ContactPickerPage::selected() const { return m_model->selectedKeys(); }

QString ContactPickerPage::subtitleText() const
{
    const QString trimmed = ShownName::of(m_title).trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Tick the contacts to add") : QStringLiteral("to \"%1\"").arg(trimmed);
}

// These getters ask isHidden(), which reports the widget's own hidden flag, instead of
// isVisible(), which would also be false whenever the page itself is not on screen.
QString ContactPickerPage::noMatchText() const { return m_noMatch->isHidden() ? QString() : m_noMatch->text(); }
QString ContactPickerPage::moreText() const { return m_more->isHidden() ? QString() : m_more->text(); }
int ContactPickerPage::avatarStackCount() const { return m_stackRow->isHidden() ? 0 : m_stack->count(); }
// Null means the list is up; otherwise it is the loading, error or empty view on top of the stack.
QWidget* ContactPickerPage::stateView() const
{
    return m_bodyStack->currentWidget() == m_ready ? nullptr : m_bodyStack->currentWidget();
}

// Rebuilds the grouping by walking the model's items in order: a header opens a section and the
// rows after it join it. Rows that come before any header go into a section with an empty title.
QList<std::pair<QString, QStringList>> ContactPickerPage::sections() const
{
    QList<std::pair<QString, QStringList>> out;
    for (int item = 0; item < m_model->rowCount(); ++item) {
        switch (m_model->kindAt(item)) {
        case CCCheckListModel::ItemKind::Header: out.append({m_model->headerAt(item), {}}); break;
        case CCCheckListModel::ItemKind::Row:
            if (out.isEmpty()) out.append({QString(), {}});
            out.last().second << m_model->rowAt(item).key;
            break;
        case CCCheckListModel::ItemKind::Footer: break;
        }
    }
    return out;
}

// An unknown band gives a badge with empty text, which _fetchBands() takes as no badge.
CCCheckListBadge ContactPickerPage::bandBadge(const QString& band)
{
    if (band == u"hot" || band == u"warm") return {QStringLiteral("🔥 Active"), AppColors::green};
    if (band == u"cold") return {QStringLiteral("😴 Idle"), AppColors::amber};
    if (band == u"excluded") return {QStringLiteral("🚫 Excluded"), AppColors::rose};
    return {};
}

// The same name always gets the same colour, in the list and in the avatar stack alike. The UTF-16
// units are summed and reduced modulo 8: "Al" is 65 + 108 = 173, and 173 % 8 = 5, so teal. The
// divisor must stay equal to the palette's length, and reordering the palette recolours existing
// names.
QColor ContactPickerPage::_avatarColor(const QString& name)
{
    static const QColor palette[] = {AppColors::gold,   AppColors::slate, AppColors::green, AppColors::rose,
                                     AppColors::violet, AppColors::teal,  AppColors::pink,  AppColors::amber};
    if (name.isEmpty()) return AppColors::gold;
    quint64 sum = 0;
    for (const QChar c : name) sum += c.unicode();
    return palette[sum % 8];
}

// Only ASCII letters get a section of their own, so "bob" goes under "B", while "Émile", "42 Cars"
// and an empty name all go under "#".
QString ContactPickerPage::sectionOf(const QString& name)
{
    const QChar first = name.isEmpty() ? QChar() : name.front();
    if ((first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z')) return QString(first.toUpper());
    return QStringLiteral("#");
}

// Starts a fresh load, also from the Retry button. Each call takes a new generation number, which
// makes any request still under way stale.
QFuture<void> ContactPickerPage::_load()
{
    const int generation = ++m_loadGeneration;
    m_state = LoadState::Loading;
    _refresh();
    cc::Deferred<void> ended;
    cc::whenDone(BroadcastEndpoints::getContacts(), this, [this, generation, ended](const QFuture<RowsResult>& f) {
        // An overtaken reply resolves its own future so that its waiter is released, but leaves
        // the state and contacts alone and emits no loadEnded.
        if (generation != m_loadGeneration) return ended.resolve();
        const RowsResult result = f.resultCount() > 0 ? f.result() : RowsResult::failed();
        if (!result.isRows()) {
            // Contacts and rows from an earlier load are left as they were; only the state
            // changes.
            m_state = LoadState::Error;
        } else {
            QList<PickedContact> contacts;
            QSet<QString> seen;
            for (const QJsonValue& element : result.rows) {
                if (!element.isObject()) continue;
                const std::optional<PickedContact> contact = PickedContact::fromJson(element.toObject());
                // The first row of a number wins.
                if (!contact || seen.contains(contact->phone)) continue;
                seen.insert(contact->phone);
                contacts.append(*contact);
            }
            m_contacts = std::move(contacts);
            // Rebuilt before _applyRows(), which uses m_names to tell whether a ticked phone is
            // listed.
            m_names.clear();
            for (const PickedContact& c : m_contacts) m_names.insert(c.phone, c.name);
            // Judged on the contacts kept, so a reply whose rows were all skipped also counts as
            // empty.
            m_state = m_contacts.isEmpty() ? LoadState::Empty : LoadState::Ready;
            _applyRows();
            _fetchBands();
        }
        _refresh();
        ended.resolve();
        emit loadEnded();
    });
    return ended.future();
}

// Rebuilds the model's rows from m_contacts and carries the current ticks over to them. It expects
// m_names to match m_contacts already.
void ContactPickerPage::_applyRows()
{
    // Sections A to Z in order, "#" last; by lower-cased name inside each.
    struct Entry {
        QString section;
        QString lower;
        int index;
    };
    // Sorts small entries holding an index, which leaves m_contacts in the server's order and
    // computes each section and lower-cased name once instead of at every comparison. The sort is
    // stable, so equal names keep the server's order.
    std::vector<Entry> order;
    order.reserve(size_t(m_contacts.size()));
    for (int i = 0; i < m_contacts.size(); ++i)
        order.push_back({sectionOf(m_contacts[i].name), m_contacts[i].name.toLower(), i});
    std::stable_sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
        const bool aHash = a.section == u"#", bHash = b.section == u"#";
        // Needed because "#" has a lower character code than "A" and would otherwise come first.
        // When just one side is "#", a goes first exactly if b is the "#" one.
        if (aHash != bHash) return bHash;
        if (a.section != b.section) return a.section < b.section;
        return a.lower < b.lower;
    });
    QList<CCCheckListRow> rows;
    rows.reserve(m_contacts.size());
    for (const Entry& e : order) {
        const PickedContact& c = m_contacts[e.index];
        CCCheckListRow row;
        row.key = c.phone;
        row.title = c.name;
        row.subtitle = c.phone;
        row.tone = _avatarColor(c.name);
        row.section = e.section;
        row.order = e.index;  // select-all ticks in the server's order
        rows.append(std::move(row));
    }

    // A preselected spelling of a listed number (same digits, another form) becomes that row's
    // phone, where it stood, so it is ticked and counted once; an exact match wins.
    QHash<QString, QString> byDigits;
    // If two listed phones share their digits, such as "+15550102" and "15550102", the later one
    // replaces the earlier in this map. Both stay listed, and an exact match never consults the
    // map.
    for (const PickedContact& c : m_contacts) byDigits.insert(digitsOf(c.phone), c.phone);
    QStringList ticks;
    for (const QString& key : m_model->selectedKeys()) {
        QString shown = key;
        // With "+15550102" listed, a preselected "15550102" turns into "+15550102". A number that
        // matches no row falls back to itself and stays ticked, so recipients outside the contact
        // list are not lost.
        if (!m_names.contains(key)) shown = byDigits.value(digitsOf(key), key);
        // Two preselected spellings can end up as the same phone; the first keeps its place and
        // the second is dropped.
        if (!ticks.contains(shown)) ticks << shown;
    }
    m_model->setRows(std::move(rows));
    m_model->setSelectedKeys(ticks);
}

// Asks for the bands of all loaded contacts and shows them as badges once they arrive; the list is
// usable meanwhile. Without contacts nothing is requested and bandsEnded is not emitted. A failed
// or malformed reply leaves the present badges, yet still emits bandsEnded.
void ContactPickerPage::_fetchBands()
{
    if (m_contacts.isEmpty()) return;
    QStringList phones;
    phones.reserve(m_contacts.size());
    for (const PickedContact& c : m_contacts) phones << c.phone;
    cc::whenDone(BroadcastEndpoints::reputationBands(phones), this, [this](const QFuture<ReplyMap>& f) {
        const ReplyMap reply = f.resultCount() > 0 ? f.result() : ReplyMap();
        const QJsonValue bands = reply.value(u"bands");
        if (Reply::ok(reply) && bands.isObject()) {
            m_bands.clear();
            QHash<QString, CCCheckListBadge> badges;
            const QJsonObject map = bands.toObject();
            for (auto it = map.begin(); it != map.end(); ++it) {
                const QString band = JsonRead::textForm(it.value());
                // Every band is remembered, including those without a badge. Keys are taken
                // exactly as the reply spells them, with no normalizing.
                m_bands.insert(it.key(), band);
                const CCCheckListBadge badge = bandBadge(band);
                if (!badge.text.isEmpty()) badges.insert(it.key(), badge);
            }
            m_model->setBadges(badges);
        }
        emit bandsEnded();
    });
}

// Reached from the timer and directly from the clear button; stopping the timer prevents a pending
// run from repeating the search. The model must have the query before _refresh(), which reads the
// filtered row counts.
void ContactPickerPage::_onSearch(const QString& text)
{
    m_debounce->stop();
    m_query = text;
    m_model->setQuery(text);
    _refresh();
}

void ContactPickerPage::_toggle(const QString& phone) { m_model->toggle(phone); }

// Acts on the rows the search lets through, in line with the "Select all results" label.
void ContactPickerPage::_toggleAll() { m_model->toggleAllShown(); }

void ContactPickerPage::_confirm()
{
    const QStringList phones = m_model->selectedKeys();
    if (phones.isEmpty()) return;
    QList<PickedContact> picked;
    picked.reserve(phones.size());
    // The result follows the order of the ticks. A ticked phone that is not among the contacts has
    // no entry in m_names and is returned with the phone as its name.
    for (const QString& phone : phones) picked.append({m_names.value(phone, phone), phone});
    if (Navigator* nav = Navigator::of(this)) nav->pop(QVariant::fromValue(picked));
}

void ContactPickerPage::_close()
{
    // Pops only while this page is on top; otherwise the pop would take away a page opened above
    // it.
    if (Navigator* nav = Navigator::of(this); nav && nav->currentPage() == this) nav->pop();
}

void ContactPickerPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Accepting the event keeps Esc from travelling on to the parent widget, which might act
        // on it too.
        event->accept();
        _close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Everything that follows the state, the query and the ticks.
void ContactPickerPage::_refresh()
{
    switch (m_state) {
    case LoadState::Loading: m_bodyStack->setCurrentWidget(m_loading); break;
    case LoadState::Error: m_bodyStack->setCurrentWidget(m_error); break;
    case LoadState::Empty: m_bodyStack->setCurrentWidget(m_empty); break;
    case LoadState::Ready: m_bodyStack->setCurrentWidget(m_ready); break;
    }
    const bool ready = m_state == LoadState::Ready;
    // Counts rows after filtering, so the list and the no-match text swap places and exactly one
    // of them is set visible.
    const bool nothingShown = m_model->shownRowCount() == 0;
    m_view->setVisible(!nothingShown);
    m_noMatch->setVisible(nothingShown);
    m_noMatch->setText(QStringLiteral("No matches for \"%1\"").arg(m_query));
    // The counts cover only the rows shown, whereas the footer below counts every tick, including
    // those the search hides.
    m_selectAll->setOptions({m_model->shownSelectedCount(), m_model->shownRowCount(), AppColors::gold,
                             [this] { _toggleAll(); },
                             m_query.isEmpty() ? QStringLiteral("Select All") : QStringLiteral("Select all results")});

    const QStringList ticked = m_model->selectedKeys();
    const int n = int(ticked.size());
    QList<std::pair<QString, QColor>> faces;
    for (int i = 0; i < std::min(n, kStackAvatars); ++i) {
        const QString name = m_names.value(ticked[i]);
        // A ticked phone without a known name, as with every preselected one before the first load
        // ends, shows its number on gold.
        faces.append({name.isEmpty() ? ticked[i] : name, name.isEmpty() ? AppColors::gold : _avatarColor(name)});
    }
    m_stack->set(faces);
    m_stackRow->setVisible(n > 0);
    // Six ticks show four faces and "+2 more". With four or fewer the label is hidden, so the zero
    // or negative count put into its text is never seen.
    m_more->setVisible(n > kStackAvatars);
    m_more->setText(QStringLiteral("+%1 more").arg(n - kStackAvatars));
    CCPrimaryButton::Options button;
    button.label = n == 0   ? QStringLiteral("Select recipients")
                   : n == 1 ? QStringLiteral("Add 1 recipient")
                            : QStringLiteral("Add %1 recipients").arg(n);
    button.enabled = n > 0;
    button.trailingArrow = n > 0;
    button.onPressed = [this] { _confirm(); };
    button.height = 52;
    m_confirm->setOptions(button);

    // Starts from the scaffold's current options so that only the footer changes and the title,
    // body and close action survive.
    CCOverlayScaffold::Options options = m_scaffold ? m_scaffold->options() : CCOverlayScaffold::Options{};
    if (m_scaffold) {
        // The confirm bar is attached only in the Ready state, so the button is not offered during
        // loading, after an error or with no contacts, even if numbers were preselected.
        options.footer = ready ? m_footer : nullptr;
        m_scaffold->setOptions(options);
    }
}
