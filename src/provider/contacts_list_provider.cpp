/*
 * Loads the groups and keeps a selection flag beside each. A load raises the generation and
 * announces itself, and its reply goes through apply(), which swaps the groups and resets the
 * flags before it emits changed(). The two lists are parallel by index, so they must be replaced
 * together.
 */
#include "provider/contacts_list_provider.h"

#include "api/api_service.h"
#include "platform/future_utils.h"

#include <QJsonArray>

ContactsListProvider::ContactsListProvider(QObject* parent) : QObject(parent) {}

QFuture<bool> ContactsListProvider::loadGroups()
{
    // Two quick loads get generations 1 and 2; when reply 1 arrives the member is already 2, so
    // its rows are ignored and its future gives false, while the loading flag stays set for the
    // second.
    const int generation = ++m_generation;
    m_loading = true;
    emit changed();
    cc::Deferred<bool> loaded;
    cc::whenDone(APIService::getGroups(), this, [this, generation, loaded](QFuture<RowsResult> reply) {
        // A future can finish without a result, and reading one then would be invalid, so this
        // counts as a failure.
        const RowsResult result = reply.resultCount() > 0 ? reply.result() : RowsResult::failed();
        if (generation == m_generation) apply(result);
        loaded.resolve(generation == m_generation && result.isRows());
    });
    return loaded.future();
}

void ContactsListProvider::apply(const RowsResult& result)
{
    m_groups.clear();
    if (result.isRows()) {
        for (const QJsonValue& row : result.rows)
            if (row.isObject()) m_groups.append(row.toObject());
    }
    // Sized after the non-object rows were skipped, so that index i means the same group in both
    // lists.
    m_selected = QList<bool>(m_groups.size(), false);
    m_loading = false;
    emit changed();
}

QString ContactsListProvider::groupId(const QJsonObject& group)
{
    const QJsonValue id = group.value(u"id");
    if (id.isString()) return id.toString();
    if (id.isObject()) {
        const QJsonValue serialized = id.toObject().value(u"_serialized");
        if (serialized.isString()) return serialized.toString();
    }
    return {};
}

bool ContactsListProvider::isSelected(int index) const
{
    return index >= 0 && index < m_selected.size() && m_selected[index];
}

void ContactsListProvider::setSelected(int index, bool selected)
{
    if (index < 0 || index >= m_selected.size() || m_selected[index] == selected) return;
    m_selected[index] = selected;
    emit changed();
}

void ContactsListProvider::setAllSelected(bool selected)
{
    m_selected.fill(selected);
    emit changed();
}

QStringList ContactsListProvider::selectedIds() const
{
    QStringList ids;
    for (qsizetype i = 0; i < m_groups.size(); ++i)
        if (m_selected[i]) ids.append(groupId(m_groups[i]));
    return ids;
}
