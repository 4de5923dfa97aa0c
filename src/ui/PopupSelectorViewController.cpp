/*
 * Runs the first level of the picker, with dataSourceType deciding which StateController request a
 * search makes and what a tapped row does. A plain row goes to the opener's callback and closes
 * the picker; a group row also goes to the callback, then openSecondLevel loads its members and
 * pushSecondLevel shows them on a child screen. The child's choice returns through a callback that
 * wraps the opener's and closes this picker too. Replies arrive later, so they hold the picker by
 * QPointer and do nothing once it is gone.
 */
#include "ui/PopupSelectorViewController.h"

#include "backoffice/StateController.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "records/CatalogueLookupRecords.h"
#include "records/PlaceRecords.h"
#include "records/PrescriberRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/WorkOrderViews.h"
#include "ui/PopupSelectorChildViewController.h"

#include <QHash>

// Has to run before a picker is instantiated; the child's identifier must match the one
// pushSecondLevel asks for.
void registerPopupSelectorScreens()
{
    Storyboard::registerScreen<PopupSelectorViewController>(QStringLiteral("Main"), QStringLiteral("popupSelectorViewController"));
    Storyboard::registerScreen<PopupSelectorChildViewController>(QStringLiteral("Main"), QStringLiteral("popupSelectorChildViewController"));
}

PopupSelectorViewController::PopupSelectorViewController(QWidget* parent) : PopupSelectorScreen(parent)
{
    setObjectName(QStringLiteral("popupSelectorViewController"));
}

QString PopupSelectorViewController::addNewPrompt(const QString& type)
{
    static const QHash<QString, QString> prompts = {
        {QStringLiteral("Supplier"), QStringLiteral("Insert the name of a new supplier")},
        {QStringLiteral("Material"), QStringLiteral("Insert the name of a new type of material")},
        {QStringLiteral("Color"), QStringLiteral("Insert the name of a new color")},
        {QStringLiteral("Prescriber"), QStringLiteral("Insert the name of a new prescriber")},
        {QStringLiteral("SecuritySystemUser_OP"), QStringLiteral("Insert the name of a new user")},
        {QStringLiteral("SecuritySystemUser_OM"), QStringLiteral("Insert the name of a new user")},
    };
    // An unlisted type yields an empty string, which addNewObject takes as a sign to do nothing.
    return prompts.value(type);
}

bool PopupSelectorViewController::isSecondLevelType(const QString& type)
{
    // Keep in step with openSecondLevel: a type added here without a branch there would fall into
    // its last one and be loaded as a treatment line.
    return type == QLatin1String("Producer") || type == QLatin1String("Family") || type == QLatin1String("ColorGroup")
        || PopupSelectorChildViewController::isProductLineType(type);
}

void PopupSelectorViewController::filterDataSourceWithSearchText(const std::optional<QString>& text)
{
    // The reply handlers made by rowsFromState hold this pointer too, so the list they read
    // outlives the request.
    std::shared_ptr<StateController> state = StateController::sharedPointer();
    const QString& type = dataSourceType;
    using Self = PopupSelectorViewController;
    // A type without a branch, such as "Material" or "DiscountCauses", keeps its rows whatever is
    // typed.
    if (type == QLatin1String("Season")) {
        state->loadSeasons(text, rowsFromState(this, state, &StateController::_seasons));
    } else if (type == QLatin1String("SizeClass")) {
        state->loadSizeClasses(text, rowsFromState(this, state, &StateController::_sizeClass));
    } else if (type == QLatin1String("Vat")) {
        state->loadVats(text, rowsFromState(this, state, &StateController::_vat));
    } else if (type == QLatin1String("Producer")) {
        state->loadProducers(text, rowsFromState(this, state, &StateController::_producer));
    } else if (type == QLatin1String("Family")) {
        state->loadProductFamilies(text, rowsFromState(this, state, &StateController::_productFamily));
    } else if (type == QLatin1String("Cities")) {
        // The city list is too long to send whole: only a typed text searches.
        if (text && !text->isEmpty())
            state->loadCities(text, rowsFromState(this, state, &StateController::_cities));
    } else if (type == QLatin1String("FrameProducer")) {
        // On this level no producer is chosen yet, so 0 stands where openSecondLevel passes the
        // tapped row's keyId.
        state->loadFrameProducerLines(0, text, rowsFromReply<Self, WSFramesProducerLinesView>(this));
    } else if (type == QLatin1String("LensProducer")) {
        state->loadLensProducerLines(0, text, rowsFromReply<Self, WSLensProducerLinesView>(this));
    } else if (type == QLatin1String("ServicesProducer")) {
        state->loadTreatmentProducerLines(0, text, rowsFromReply<Self, WSTreatmentsProducerLinesView>(this));
    } else if (type == QLatin1String("Supplier")) {
        state->loadSuppliers(text, rowsFromReply<Self, Company>(this));
    } else if (type == QLatin1String("Color")) {
        // The colours of one group: without the group's id there is nothing to ask.
        if (parentItem && std::holds_alternative<qint64>(*parentItem))
            state->loadColors(std::get<qint64>(*parentItem), text, rowsFromState(this, state, &StateController::_color));
    } else if (type == QLatin1String("Prescriber")) {
        state->loadPrescribers(text, rowsFromReply<Self, Prescriber>(this));
    } else if (type == QLatin1String("Store")) {
        state->loadStores(dataSourceURL, text, rowsFromState(this, state, &StateController::_stores));
    } else if (type == QLatin1String("SecuritySystemUser_OP") || type == QLatin1String("SecuritySystemUser_OM")) {
        // The part after the last underscore is the role code: "SecuritySystemUser_OP" gives "OP".
        const QString role = type.section(QLatin1Char('_'), -1);
        state->loadUsersAndRoles(text, [self = QPointer<Self>(this), role](std::optional<QList<std::shared_ptr<UserRole>>> users) {
            // A failed request keeps the old rows, whereas a reply without a matching user empties
            // the table.
            if (!users || !self)
                return;
            NameableList rows;
            for (const auto& user : std::as_const(*users)) {
                // The request carries no role, so the reply is narrowed down here.
                if (user && user->roleCode == role)
                    rows.append(user);
            }
            self->setRows(rows);
        });
    }
}

void PopupSelectorViewController::didSelectRow(int row)
{
    const std::shared_ptr<INameable> record = recordAt(row);
    if (!record)
        return;
    // Both values are copied before anything closes, because the completion below may run when the
    // picker no longer exists.
    const PickerCallback callback = itemSelectedCallback;
    const std::optional<PickerObject> parent = parentItem;
    if (dataSourceType == QLatin1String("DiscountCauses")) {
        // The opener may present something of its own: the picker is gone first.
        if (callback)
            dismiss(true, [callback, record, parent] { callback(record, parent); });
        return;
    }
    // The opener hears of the group first and of the chosen member later, so for these types its
    // callback can run twice or more for one picker.
    if (isSecondLevelType(dataSourceType)) {
        if (callback)
            callback(record, parent);
        openSecondLevel(record);
        return;
    }
    // Unlike for discount causes, the callback runs while the picker is still on screen.
    if (callback)
        callback(record, parent);
    dismiss(true);
}

// Requests the members of the tapped group and pushes the second level only when they have
// arrived. A record of an unexpected kind, one without an id or a failed request leaves the first
// level showing.
void PopupSelectorViewController::openSecondLevel(const std::shared_ptr<INameable>& record)
{
    std::shared_ptr<StateController> state = StateController::sharedPointer();
    QPointer<PopupSelectorViewController> self(this);
    // A copy, because the reply handlers below use it after this method has returned.
    const QString type = dataSourceType;
    if (type == QLatin1String("Producer")) {
        const auto producer = std::dynamic_pointer_cast<Producer>(record);
        if (!producer || !producer->producerId)
            return;
        // The id serves twice: it selects the lines to load now and becomes the child's
        // selectedParentId for later searches. Tapping producer 7 loads the lines of 7, and a
        // search on the second level asks for lines of 7 again.
        const qint64 id = *producer->producerId;
        state->loadProducerLines(id, std::nullopt, [self, state, id](bool arrived) {
            // The flag only tells that the list was stored; the rows themselves are read from the
            // shared state.
            if (arrived && self)
                self->pushSecondLevel(QStringLiteral("ProducerLine"), id, localized(QStringLiteral("Lines")), true, false,
                                      toNameables(state->_producerLine));
        });
    } else if (type == QLatin1String("Family")) {
        const auto family = std::dynamic_pointer_cast<ProductFamily>(record);
        if (!family || !family->productFamilyId)
            return;
        const qint64 id = *family->productFamilyId;
        // "Subfamily" is the type name the child's search compares against, so the two must change
        // together.
        state->loadProductSubfamilies(id, std::nullopt, [self, state, id](bool arrived) {
            if (arrived && self)
                self->pushSecondLevel(QStringLiteral("Subfamily"), id, localized(QStringLiteral("Subfamilies")), true, false,
                                      toNameables(state->_productSubfamily));
        });
    } else if (type == QLatin1String("ColorGroup")) {
        const auto group = std::dynamic_pointer_cast<ColorGroup>(record);
        if (!group || !group->colorGroupId)
            return;
        const qint64 id = *group->colorGroupId;
        state->loadColors(id, std::nullopt, [self, state, id](bool arrived) {
            // The one group whose second level shows the add button, in keeping with the child's
            // addNewObject, which accepts only "Color".
            if (arrived && self)
                self->pushSecondLevel(QStringLiteral("Color"), id, localized(QStringLiteral("Colors")), true, true,
                                      toNameables(state->_color));
        });
    } else {
        // The producer rows of the three line views: keyId is the producer, parentId its parent.
        std::optional<qint64> keyId;
        std::optional<qint64> parentId;
        // Two unrelated casts are tried in turn; if neither fits, keyId stays empty and nothing
        // opens.
        if (const auto row = std::dynamic_pointer_cast<ProducerLinesViewRow>(record)) {
            keyId = row->keyId;
            parentId = row->parentId;
        } else if (const auto treatments = std::dynamic_pointer_cast<WSTreatmentsProducerLinesView>(record)) {
            keyId = treatments->keyId;
            parentId = treatments->parentId;
        }
        if (!keyId)
            return;
        // The lines are loaded by keyId, but the child is given parentId. A row with keyId 5 and
        // parentId 3 loads the lines of 5 and hands 3 on; without a parentId it hands on 0.
        const qint64 parent = parentId.value_or(0);
        // Shared by the three requests below, whose replies differ in record type and are
        // converted to one list type first. The type name is passed on unchanged, so that the
        // child recognises product lines, and the search bar stays hidden because the child has no
        // search for them.
        auto push = [self, type, parent](const NameableList& rows) {
            if (self)
                self->pushSecondLevel(type, parent, localized(QStringLiteral("Lines")), false, false, rows);
        };
        if (type == QLatin1String("FrameProducer")) {
            state->loadFrameProducerLines(*keyId, std::nullopt, [push](std::optional<QList<std::shared_ptr<WSFramesProducerLinesView>>> lines) {
                if (lines)
                    push(toNameables(*lines));
            });
        } else if (type == QLatin1String("LensProducer")) {
            state->loadLensProducerLines(*keyId, std::nullopt, [push](std::optional<QList<std::shared_ptr<WSLensProducerLinesView>>> lines) {
                if (lines)
                    push(toNameables(*lines));
            });
        } else {
            // Only "ServicesProducer" is left here, since didSelectRow lets no other types
            // through.
            state->loadTreatmentProducerLines(*keyId, std::nullopt, [push](std::optional<QList<std::shared_ptr<WSTreatmentsProducerLinesView>>> lines) {
                if (lines)
                    push(toNameables(*lines));
            });
        }
    }
}

// Creates the child, fills it and pushes it. The fields must be set before the push, because the
// child reads its flags and rows when it loads.
void PopupSelectorViewController::pushSecondLevel(const QString& type, qint64 parentId, const QString& title,
                                                  bool searchShown, bool addShown, const NameableList& rows)
{
    NavigationController* navigation = navigationController();
    auto* child = Storyboard::instantiate<PopupSelectorChildViewController>(storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName(),
                                                                            QStringLiteral("popupSelectorChildViewController"));
    if (!navigation || !child) {
        // Not pushed yet, so nothing else would release it; deleting null is harmless when
        // instantiation was what failed.
        delete child;
        return;
    }
    child->shouldBeSearchBarHidden = !searchShown;
    child->shouldBeAddButtonHidden = !addShown;
    // A choice there reaches the opener, then the whole picker closes.
    child->itemSelectedCallback = [self = QPointer<PopupSelectorViewController>(this), callback = itemSelectedCallback](
                                      const PickerObject& selection, const std::optional<PickerObject>& parent) {
        // This copy was taken when the child was pushed: it works even after the first level is
        // gone, but does not follow a later change of itemSelectedCallback.
        if (callback)
            callback(selection, parent);
        // Tested after the callback, which may itself have closed and destroyed the picker.
        if (self)
            self->dismiss(true);
    };
    // Assigned directly rather than through setRows, as the table is filled from it on loading.
    child->dataSource = rows;
    child->dataSourceType = type;
    child->selectedParentId = parentId;
    child->setTitle(title);
    // Items placed on the left would otherwise replace the back button, the child's way to the
    // first level.
    child->navigationItem()->setLeftItemsSupplementBackButton(true);
    navigation->pushViewController(child, true);
}

void PopupSelectorViewController::addNewObject()
{
    const QString prompt = addNewPrompt(dataSourceType);
    if (prompt.isEmpty())
        return;
    QPointer<PopupSelectorViewController> self(this);
    showAddNewPrompt(prompt, [self](const QString& text) {
        if (!self)
            return;
        // For these two types the parent tells the opener which kind of record the typed name
        // stands for. Other types keep the opener's parentItem, for instance a colour's group id.
        if (self->dataSourceType == QLatin1String("Supplier"))
            self->parentItem = std::type_index(typeid(Company));
        else if (self->dataSourceType == QLatin1String("Material"))
            self->parentItem = std::type_index(typeid(Material));
        // Taken after parentItem is settled and before closing, so the completion needs nothing
        // from the picker.
        const PickerCallback callback = self->itemSelectedCallback;
        const std::optional<PickerObject> parent = self->parentItem;
        self->dismiss(true, [callback, text, parent] {
            if (callback)
                callback(text, parent);
        });
    });
}
