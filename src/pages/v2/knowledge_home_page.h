#pragma once
// The knowledge base's entry: how many items the business has, the way to the test page, and the
// seven knowledge types with the number of items of each (disabled ones included). A type opens its
// list; the counts are fetched again when that list returns (not when the test page does) and on a
// pull. Pushed by the settings hub as "KnowledgeHome"; a full screen with its own top bar.
#include "model/knowledge_item_model.h"

#include <QAbstractButton>
#include <QFuture>
#include <QWidget>

class CCPrimaryButton;
class QStackedLayout;
class StyledLabel;

// One type row: the glyph tile, the name over its description, the count in the type's colour.
class KnowledgeTypeRow : public QAbstractButton {
    Q_OBJECT
public:
    KnowledgeTypeRow(const KnowledgeTypeMeta& meta, QWidget* parent = nullptr);
    const KnowledgeTypeMeta& meta() const { return m_meta; }
    // The count shown ("" while there is none to show).
    QString countText() const { return m_count; }
    void setCountText(const QString& text);
    QSize sizeHint() const override { return {320, 68}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    KnowledgeTypeMeta m_meta;
    QString m_count;
};

class KnowledgeHomePage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kRouteName = QStringLiteral("KnowledgeHome");
    static inline const QString kLoadFailedText = QStringLiteral("Could not load the knowledge base");

    explicit KnowledgeHomePage(QWidget* parent = nullptr);

    // "1 knowledge item", else the total and " knowledge items".
    static QString heroTitle(int total);

    bool isLoading() const { return _loading; }
    const KnowledgeSummary& summary() const { return _summary; }
    // True until a summary has arrived, once a load has failed (nothing is then shown as counted).
    bool countsUnknown() const { return _failed && !_loaded; }
    QString heroText() const;
    QList<KnowledgeTypeRow*> typeRows() const { return m_rows; }
    KnowledgeTypeRow* typeRow(const QString& type) const;
    CCPrimaryButton* testButton() const { return m_testButton; }

    // Fetches the summary as a pull does; finishes when the load has ended.
    QFuture<void> reload() { return _load(); }

signals:
    // A load has ended (its reply was applied, or dropped for a newer load's).
    void loadEnded();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFuture<void> _load();
    QWidget* _hero();
    KnowledgeTypeRow* _typeRow(const KnowledgeTypeMeta& meta);
    void _openType(const KnowledgeTypeMeta& meta);
    void _openTest();
    void _show();

    bool _loading = true;
    KnowledgeSummary _summary;
    bool _loaded = false;   // some summary has arrived
    bool _failed = false;   // the latest load failed
    int m_generation = 0;   // the latest load; older replies are dropped

    QStackedLayout* m_stack = nullptr;
    StyledLabel* m_heroTitle = nullptr;
    CCPrimaryButton* m_testButton = nullptr;
    QList<KnowledgeTypeRow*> m_rows;
};
