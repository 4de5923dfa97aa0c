#pragma once
// What the product editors' tests share: the editor opened as the catalogue opens it, its
// tabs, the list pickers it presents and the back office's replies to its lists.

#include "CatalogTestSupport.h"

#include "catalog/EditProductAttributesTableViewController.h"
#include "catalog/EditProductFeaturesTableViewController.h"
#include "catalog/EditProductMoreInfoTableViewController.h"
#include "catalog/EditProductTabBarViewController.h"
#include "catalog/EditProductTableViewController.h"
#include "catalog/ProductEditorForm.h"
#include "platform/BarButtonItem.h"
#include "records/CatalogueLookupRecords.h"
#include "records/ProductEditorRecords.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

namespace editor_testing {

using namespace catalog_testing;

// The real editors in place of the catalogue tests' stand-ins.
inline void registerEditorsForTests()
{
    registerCatalogueForTests();
    registerCatalogScreens();
}

// An existing product as the server gives it.
inline std::shared_ptr<CustomProduct> existingProduct()
{
    auto product = std::make_shared<CustomProduct>();
    product->productId = QStringLiteral("7D1E0C44-0000-4000-8000-000000000001");
    product->code = QStringLiteral("RB3025");
    product->name = QStringLiteral("Aviator");
    product->productFamilyId = 7;
    product->productFamilyName = QStringLiteral("Frames");
    product->productSubfamilyId = 71;
    product->productSubfamilyName = QStringLiteral("Metal");
    product->producerId = 3;
    product->producerName = QStringLiteral("Sole");
    product->producerLineName = QStringLiteral("Classic");
    product->colorGroupName = QStringLiteral("Sole");
    product->colorName = QStringLiteral("Gold");
    product->sizeClassId = 5;
    product->sizeClassName = QStringLiteral("CLB");
    product->sizeCode = QStringLiteral("58");
    product->vatCode = QStringLiteral("22");
    product->vatName = QStringLiteral("VAT 22%");
    product->barcode = QStringLiteral("8053672000019");
    product->salePrice = 129.9;
    product->acqPrice = 60;
    product->stockQty = 4;
    product->description = QStringLiteral("Metal frame");
    return product;
}

// A new product whose required fields are all there.
inline std::shared_ptr<CustomProduct> completeNewProduct(const QString& code = QStringLiteral("ART0042"))
{
    auto product = std::make_shared<CustomProduct>();
    product->code = code;
    product->name = QStringLiteral("Round");
    product->productFamilyId = 7;
    product->productFamilyName = QStringLiteral("Frames");
    product->productSubfamilyId = 71;
    product->productSubfamilyName = QStringLiteral("Metal");
    product->sizeClassName = QStringLiteral("CLB");
    product->vatCode = QStringLiteral("22");
    product->colorName = QStringLiteral("Gold");
    product->barcode = QStringLiteral("2000000000015");
    return product;
}

// The editor pushed as the catalogue pushes it, on `product`.
inline EditProductTabBarViewController* openEditor(CatalogueHost& host, const std::shared_ptr<CustomProduct>& product)
{
    auto* editor = host.open<EditProductTabBarViewController>(
        QStringLiteral("editProductTabBarViewController"),
        [product](EditProductTabBarViewController* screen) { screen->setProperty("product", QVariant::fromValue(product)); });
    flushEvents();
    return editor;
}

// The list picker that `screen` presents, or null.
inline PopupSelectorViewController* presentedPicker(const ViewController* screen)
{
    auto* navigation = qobject_cast<NavigationController*>(screen ? screen->presentedViewController() : nullptr);
    return navigation ? qobject_cast<PopupSelectorViewController*>(navigation->topViewController()) : nullptr;
}

// Chooses `item` in the picker that `screen` presents, as the picker hands it back, and closes it.
inline bool choose(ViewController* screen, const PickerObject& item)
{
    PopupSelectorViewController* picker = presentedPicker(screen);
    if (!picker || !picker->itemSelectedCallback)
        return false;
    picker->itemSelectedCallback(item, picker->parentItem);
    screen->dismiss(false);
    flushEvents();
    return true;
}

template <class Record>
std::shared_ptr<INameable> row(const std::function<void(Record&)>& fill)
{
    auto record = std::make_shared<Record>();
    fill(*record);
    return record;
}

// The bodies of the product saves that reached the fake back office.
inline QList<QJsonObject> savedProducts(const FakeHttpServer& server)
{
    QList<QJsonObject> bodies;
    const QList<FakeHttpServer::Request> requests = server.requests();
    for (const auto& request : requests) {
        if (request.method == "POST" && request.path == enginePath + "CustomProduct")
            bodies.append(bodyOf(request));
    }
    return bodies;
}

// ---- Looks ------------------------------------------------------------------------------------

inline QString widgetName(const QWidget* widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
}

inline QString rectText(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// What the staff would see wrong in the rows of an editor's table, a line each; none when every
// row shows its controls whole (wholly inside the row, so that borders and rounded corners are
// drawn) and a caption on the left sits on its field's text line.
inline QStringList rowFaults(const producteditor::EditorTable* table)
{
    QStringList faults;
    for (const QWidget* row : table->rows()) {
        const QLabel* caption = nullptr;
        const QWidget* field = nullptr;
        for (const QWidget* control : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control->isHidden())
                continue;
            if (!row->rect().contains(control->geometry()))
                faults << QStringLiteral("%1 (%2) cut by its row (%3)")
                              .arg(widgetName(control), rectText(control->geometry()), rectText(row->rect()));
            if (!caption && !field)
                caption = qobject_cast<const QLabel*>(control);
            if (!field && qobject_cast<const QLineEdit*>(control))
                field = control;
        }
        if (caption && field && qAbs(caption->geometry().center().y() - field->geometry().center().y()) > 1)
            faults << QStringLiteral("%1 off the line of %2").arg(widgetName(caption), widgetName(field));
    }
    return faults;
}

// The filled fields among `fields` whose name is not in sight: a caption on the left of the
// field in its row, or one inside the field, on its right, after the text.
inline QStringList uncaptionedFields(const QList<QLineEdit*>& fields)
{
    QStringList faults;
    for (const QLineEdit* field : fields) {
        if (!field || field->text().isEmpty())
            continue;
        const QList<QLabel*> beside = field->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        if (std::any_of(beside.cbegin(), beside.cend(), [field](const QLabel* label) {
                return label->isVisible() && !label->text().isEmpty() && label->geometry().right() < field->geometry().left()
                    && label->geometry().center().y() == field->geometry().center().y();
            }))
            continue;
        const QLabel* caption = producteditor::fieldCaption(field);
        if (!caption || !caption->isVisible() || caption->text().isEmpty()) {
            faults << widgetName(field) + QStringLiteral(" has no caption");
            continue;
        }
        const int textEnd = field->contentsRect().left() + field->textMargins().left() + 10
                          + field->fontMetrics().horizontalAdvance(field->text());
        if (!field->rect().contains(caption->geometry()) || caption->geometry().left() <= textEnd
            || caption->fontMetrics().horizontalAdvance(caption->text()) > caption->width())
            faults << QStringLiteral("%1's caption %2 at %3 over its text or cut (text ends at %4)")
                          .arg(widgetName(field), caption->text(), rectText(caption->geometry()))
                          .arg(textEnd);
    }
    return faults;
}

// The fields of `table` in sight in `picture` (a grab of `root`) whose bottom border is not
// drawn, a line each.
inline QStringList bordersDrawn(const QImage& picture, const QWidget* root, const producteditor::EditorTable* table)
{
    QStringList faults;
    int seen = 0;
    for (const QLineEdit* field : table->findChildren<QLineEdit*>()) {
        const QRect inView(field->mapTo(table->viewport(), QPoint(0, 0)), field->size());
        if (!field->isVisible() || !table->viewport()->rect().contains(inView))
            continue;
        ++seen;
        const QColor border = colourIn(picture, root, field, QPoint(field->width() / 2, field->height() - 1));
        if (!isNear(border, QColor(0xC7, 0xC7, 0xCC), 12) && !isNear(border, QColor(0x00, 0x7A, 0xFF), 12))
            faults << QStringLiteral("%1's bottom border is %2").arg(widgetName(field), border.name());
    }
    if (seen == 0 && !table->findChildren<QLineEdit*>().isEmpty() && table->verticalScrollBar()->value() > 0)
        faults << QStringLiteral("no field in sight");
    return faults;
}

// The table scrolled to its end: room between the last row and the window's edge.
inline bool endsClearOfTheBottom(producteditor::EditorTable* table)
{
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    flushEvents();
    const QWidget* last = table->rows().last();
    const QRect shown(last->mapTo(table->viewport(), QPoint(0, 0)), last->size());
    return shown.bottom() <= table->viewport()->height() - 8;
}

inline int requestsTo(const FakeHttpServer& server, const QByteArray& path)
{
    int count = 0;
    const QList<FakeHttpServer::Request> requests = server.requests();
    for (const auto& request : requests)
        count += request.path == path ? 1 : 0;
    return count;
}


}
