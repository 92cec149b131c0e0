// The knowledge base's road against the local backend: add an FAQ through the form and see it in its
// list and in the home's count, add a product with two photos, disable an item and delete it; and
// a type list paged past its first 50 items.
#include "pages/v2/knowledge_home_page.h"
#include "pages/v2/knowledge_item_form_page.h"
#include "pages/v2/knowledge_type_list_page.h"
#include "pages/v2/media_attachment_controller.h"
#include "platform/dialogs.h"
#include "platform/navigator.h"
#include "support/await.h"
#include "support/dev_backend.h"
#include "support/dialog_probes.h"
#include "support/fake_stores.h"
#include "support/images.h"
#include "support/test_window.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_text_field.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using testutil::waitFor;

namespace {

// Drives the knowledge pages in a phone-sized window against a backend process that each test
// starts with its own arguments. The start step signs in and puts the home page at the bottom of
// the navigator; the tests then open a type's list from the home and an item's form from the list,
// and come back by popping. Saves travel through the real client to the backend, so what a list or
// the home shows afterwards has been stored and read back. Helpers that return a page or a row
// give null on failure, and the tests check for that before going on.
class KnowledgeRoad : public WindowTest {
protected:
    // The order matters: the backend must run before its address and login can be handed out, and
    // both must be in place before the home page is built, as that page loads its counts from
    // them.
    void start(const QStringList& args = {})
    {
        backend = std::make_unique<DevBackend>(args);
        ASSERT_TRUE(backend->start()) << backend->error().toStdString();
        backend->useAsApiBase();
        stores.signIn(backend->instanceId(), backend->token());
        window.resize(420, 800);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(&window);
        layout->addWidget(nav);
        home = new KnowledgeHomePage;
        nav->push(home, KnowledgeHomePage::kRouteName);
        ASSERT_TRUE(waitFor([&] { return !home->isLoading(); }, 15000));
    }
    // Waits until the button is laid out, because the click goes to the centre of its rectangle
    // and an empty rectangle has no useful centre. A null button fails here instead of crashing.
    static void click(QAbstractButton* button)
    {
        ASSERT_TRUE(button);
        ASSERT_TRUE(waitFor([&] { return button->isVisible() && !button->rect().isEmpty(); }));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // Uses EXPECT because a function that returns a value cannot hold an ASSERT. A wrong route or
    // another page class gives null or a failed cast, so callers assert on the result.
    template <class Page>
    Page* current(const QString& route)
    {
        EXPECT_TRUE(waitFor([&] { return nav->currentRouteName() == route; }, 15000)) << route.toStdString();
        return qobject_cast<Page*>(nav->currentPage());
    }
    // Opens a type's list from the home and waits for its first page.
    KnowledgeTypeListPage* openType(const QString& type)
    {
        click(home->typeRow(type));
        auto* list = current<KnowledgeTypeListPage>(KnowledgeTypeListPage::routeName(type));
        EXPECT_TRUE(list && waitFor([&] { return list->body() != KnowledgeTypeListPage::Body::Loading; }, 15000));
        return list;
    }
    // Gives the first row with exactly this title, or null. Callers look the row up again at each
    // poll and never keep it across a reload, since the list may have replaced its row widgets.
    static KnowledgeItemRow* rowTitled(KnowledgeTypeListPage* list, const QString& title)
    {
        for (KnowledgeItemRow* row : list->rows())
            if (row->item().title == title) return row;
        return nullptr;
    }

    ScopedFakeStores stores;
    std::unique_ptr<DevBackend> backend;
    Navigator* nav = nullptr;
    QPointer<KnowledgeHomePage> home;
};

} // namespace

TEST_F(KnowledgeRoad, AddAnFaqAndAProductWithPhotosThenDisableAndDelete)
{
    start();
    const int faqsBefore = home->summary().countByType.value(QStringLiteral("faq"));
    const int totalBefore = home->summary().total;

    // An FAQ, added through the form, shows in its list and in the home's counts.
    KnowledgeTypeListPage* faqs = openType(QStringLiteral("faq"));
    ASSERT_TRUE(faqs);
    click(faqs->addButton());
    auto* form = current<KnowledgeItemFormPage>(KnowledgeItemFormPage::routeName(QStringLiteral("faq")));
    ASSERT_TRUE(form);
    // The spaces around the question are deliberate: the row is looked up below by the trimmed
    // text, so the test fails if the spaces are stored.
    form->_c(QStringLiteral("question"))->setText(QStringLiteral("  Do you open on public holidays? "));
    form->_c(QStringLiteral("answer"))->setText(QStringLiteral("Yes, from 12:00 to 20:00."));
    form->tagsField()->setText(QStringLiteral("hours, holidays"));
    // The first save's connection drops before the answer (once only, so a second copy sent by
    // the network layer would be stored): the form stays with what was typed, and the item is
    // stored once, by the second press.
    const QJsonArray before = backend->requests();
    // Remembers the last request number, so that later only the requests of this save are counted.
    // With an empty log the count starts from 0.
    const int since = before.isEmpty() ? 0 : before.last()[u"seq"].toInt();
    ASSERT_TRUE(backend->control(QStringLiteral("faults"), {{"method", "POST"}, {"path", "knowledge"}, {"drop", true}, {"times", 1}})
                    .value(u"rule").isObject());
    click(form->saveButton());
    // Waiting for a logged request as well keeps the wait from ending before the save has left,
    // when the form is not saving yet either.
    ASSERT_TRUE(waitFor([&] { return !form->isSaving() && backend->requests(since).size() >= 1; }, 15000));
    EXPECT_EQ(nav->currentPage(), form) << "a dropped save is no save";
    EXPECT_EQ(form->_c(QStringLiteral("answer"))->text(), QStringLiteral("Yes, from 12:00 to 20:00."));
    EXPECT_EQ(backend->requests(since).size(), 1);
    click(form->saveButton());
    // Compares pointers: the form must close onto the same list instance it was opened from, not
    // onto a new one.
    ASSERT_EQ(current<KnowledgeTypeListPage>(KnowledgeTypeListPage::routeName(QStringLiteral("faq"))), faqs);
    ASSERT_TRUE(waitFor([&] { return rowTitled(faqs, QStringLiteral("Do you open on public holidays?")); }, 15000));
    EXPECT_EQ(rowTitled(faqs, QStringLiteral("Do you open on public holidays?"))->pillText(), "ACTIVE");
    nav->pop();
    ASSERT_TRUE(waitFor([&] { return home->summary().total == totalBefore + 1; }, 15000));
    EXPECT_EQ(home->typeRow(QStringLiteral("faq"))->countText(), QString::number(faqsBefore + 1));

    // A product with two photos: they upload after the save and show as its photo count.
    KnowledgeTypeListPage* products = openType(QStringLiteral("product"));
    ASSERT_TRUE(products);
    click(products->addButton());
    form = current<KnowledgeItemFormPage>(KnowledgeItemFormPage::routeName(QStringLiteral("product")));
    ASSERT_TRUE(form);
    form->_c(QStringLiteral("name"))->setText(QStringLiteral("Scalp spa ritual"));
    form->_c(QStringLiteral("price"))->setText(QStringLiteral("from 450"));
    // The folder is deleted with its files at the end of the test, so it has to outlive the upload
    // that follows the save.
    QTemporaryDir dir;
    QList<MediaAttachment> photos;
    for (const char* name : {"front.png", "side.png"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(testutil::solidPng(Qt::darkCyan, 64, 48));
        file.close();
        photos << MediaAttachment::make(file.fileName(), QStringLiteral("image"));
    }
    testutil::await(form->pendingPhotos()->addAttachments(photos));
    click(form->saveButton());
    ASSERT_EQ(current<KnowledgeTypeListPage>(KnowledgeTypeListPage::routeName(QStringLiteral("product"))), products);
    // The row can appear before its photos have arrived, so the wait is for the finished count and
    // not just for the row.
    ASSERT_TRUE(waitFor([&] {
        KnowledgeItemRow* row = rowTitled(products, QStringLiteral("Scalp spa ritual"));
        return row && row->photoText() == "2 photos";
    }, 15000));

    // Opened again, the product shows the two photos as stored.
    click(rowTitled(products, QStringLiteral("Scalp spa ritual")));
    form = current<KnowledgeItemFormPage>(KnowledgeItemFormPage::routeName(QStringLiteral("product")));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->storedPhotoKeys().size(), 2);
    EXPECT_EQ(form->title(), "Edit Products & services");
    nav->pop();
    ASSERT_EQ(current<KnowledgeTypeListPage>(KnowledgeTypeListPage::routeName(QStringLiteral("product"))), products);

    // Disabled, then deleted.
    ASSERT_TRUE(waitFor([&] { return rowTitled(products, QStringLiteral("Scalp spa ritual")); }, 15000));
    products->_toggleStatus(rowTitled(products, QStringLiteral("Scalp spa ritual"))->item());
    ASSERT_TRUE(waitFor([&] {
        KnowledgeItemRow* row = rowTitled(products, QStringLiteral("Scalp spa ritual"));
        return row && row->pillText() == "DISABLED";
    }, 15000));
    products->_confirmDelete(rowTitled(products, QStringLiteral("Scalp spa ritual"))->item());
    ModalDialog* dialog = testutil::shownDialog(QStringLiteral("deleteItemDialog"));
    ASSERT_TRUE(dialog);
    click(dialog->findChild<QAbstractButton*>(QStringLiteral("confirmButton")));
    // Both conditions are needed: the row must be gone and the list must have finished its work,
    // so the test does not end in the middle of a request.
    ASSERT_TRUE(waitFor([&] { return !rowTitled(products, QStringLiteral("Scalp spa ritual")) && !products->isBusy(); },
                        15000));
}

TEST_F(KnowledgeRoad, ATypeListPagesPastItsFirstFiftyItems)
{
    start({QStringLiteral("--generate"), QStringLiteral("knowledge=55")});
    KnowledgeTypeListPage* offers = openType(QStringLiteral("offer"));
    ASSERT_TRUE(offers);
    // With 55 generated items the first page holds 50 rows, and one press must bring the remaining
    // 5 or more, until the rows equal the total.
    ASSERT_EQ(offers->rows().size(), 50);
    EXPECT_GE(offers->total(), 55);
    click(offers->loadMoreButton());
    ASSERT_TRUE(waitFor([&] { return offers->rows().size() == offers->total(); }, 15000));
    // With everything loaded the list offers no button at all, which shows here as null rather
    // than as a disabled button.
    EXPECT_EQ(offers->loadMoreButton(), nullptr);
}
