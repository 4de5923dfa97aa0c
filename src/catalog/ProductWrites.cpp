/*
 * Builds the write that saves a product, for WriteRoad to run. draftFor makes the Draft an editor
 * keeps between its saves, and save hangs two closures on it: one sends the product, the other,
 * set for a product without an id, looks for a create already sent. They meet in the Draft: a post
 * notes the code, barcode and name it goes out with, findSentCreate compares the listed products
 * with them and notes the id it finds, and a later Update attempt sends the product under that id.
 */
#include "catalog/ProductWrites.h"

#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "records/ProductEditorRecords.h"

#include <QUuid>

namespace {

using Found = WriteRoad::Found;

QString productName(const CustomProduct& product)
{
    return product.name.value_or(product.code.value_or(QString()));
}

// Finds the create that went out last among the products of its code.
void findSentCreate(const std::shared_ptr<productwrites::Draft>& draft, std::function<void(Found)> found)
{
    // Empty when this draft has posted nothing yet, or a product without a code: there is nothing
    // to search by, so the answer comes without a request.
    if (draft->codeSent.isEmpty()) {
        found({.state = Found::State::Absent, .id = {}, .message = {}});
        return;
    }
    StateController::shared().findProductsWithCode(
        draft->codeSent, [draft, found = std::move(found)](std::optional<QList<std::shared_ptr<CustomProduct>>> products) {
            // No list is not an empty list: Unknown leaves open whether the create was filed.
            if (!products) {
                found({.state = Found::State::Unknown, .id = {}, .message = {}});
                return;
            }
            for (const auto& product : std::as_const(*products)) {
                if (!product || !product->productId || product->productId->isEmpty())
                    continue;
                // The barcode (and the name, when the list gives it) tell this editor's product
                // from another one of the same code.
                const bool sameBarcode = product->barcode.value_or(QString()) == draft->barcodeSent;
                // A name missing from the list counts as a match, a missing barcode as an empty
                // one. After a create with barcode 123, a product listed without a barcode is
                // passed over; one listed with 123 and no name is taken.
                const bool sameName = !product->name || *product->name == draft->nameSent;
                if (sameBarcode && sameName) {
                    // Noted before the answer is passed on, because the update that may follow
                    // reads the id from the draft.
                    draft->filedId = *product->productId;
                    found({.state = Found::State::Present, .id = *product->productId, .message = {}});
                    return;
                }
            }
            // Another product of that code (the create was refused for it) is not this one.
            found({.state = Found::State::Absent, .id = {}, .message = {}});
        });
}

}

namespace productwrites {

QString key(const CustomProduct& product)
{
    if (!product.productId || product.productId->trimmed().isEmpty())
        return {};
    return WriteRoad::key(QStringLiteral("CustomProduct"), product.productId->trimmed().toUpper());
}

std::shared_ptr<Draft> draftFor(const CustomProduct& product)
{
    auto draft = std::make_shared<Draft>();
    draft->key = key(product);
    // A new product has no id to build a key from; a random one keeps two editors with new
    // products from sharing a key.
    if (draft->key.isEmpty())
        draft->key = WriteRoad::key(QStringLiteral("CustomProduct/new"), QUuid::createUuid());
    return draft;
}

QString codeTakenText(const QString& code)
{
    return QStringLiteral("This product code ") + code + QStringLiteral(" is already taken");
}

WriteRoad::Write save(std::shared_ptr<CustomProduct> product, std::shared_ptr<Draft> draft, bool checkCode,
                      ViewController* screen)
{
    WriteRoad::Write write;
    write.key = draft->key;
    const bool filed = product->productId.has_value();
    write.mode = filed ? WriteRoad::Mode::Update : WriteRoad::Mode::Create;
    write.screen = screen;
    write.failureNotice = localized(QStringLiteral("ProductNotSaved")).arg(productName(*product));
    write.send = [product, draft, checkCode](const WriteRoad::Attempt& attempt, WriteRoad::Completion sent) {
        if (product->productId || attempt.mode == WriteRoad::Mode::Update) {
            std::shared_ptr<CustomProduct> body = product;
            if (!product->productId) {
                // A create found filed: the same record, under the id the back office gave it.
                if (draft->filedId.isEmpty()) {
                    sent(WriteOutcome::unsent());
                    return;
                }
                // The id goes on a copy, so the product itself stays without one and a later save
                // of it still gets a look-up.
                body = std::make_shared<CustomProduct>(*product);
                body->productId = draft->filedId;
            }
            StateController::shared().saveCustomProduct(body, std::move(sent));
            return;
        }
        // Notes what goes out before the request is made, so the look-up has it even when no
        // answer comes. An id found for an earlier create is cleared, as it does not belong to
        // this one.
        auto post = [product, draft, sent] {
            draft->codeSent = product->code.value_or(QString());
            draft->barcodeSent = product->barcode.value_or(QString());
            draft->nameSent = product->name.value_or(QString());
            draft->filedId.clear();
            StateController::shared().saveCustomProduct(product, sent);
        };
        if (!checkCode) {
            post();
            return;
        }
        const QString code = product->code.value_or(QString());
        // No answer sends nothing and gives no text, false sends nothing but names the taken code,
        // true posts.
        StateController::shared().findProductByCode(code, [post, sent, code](std::optional<bool> isFree) {
            if (!isFree)
                sent(WriteOutcome::unsent());
            else if (!*isFree)
                sent(WriteOutcome::unsent({codeTakenText(code)}));
            else
                post();
        });
    };
    // A product the store has is replaced by its id: sent again as it is.
    if (!filed) {
        write.lookUp = [draft](const QList<QDate>&, std::function<void(Found)> found) {
            findSentCreate(draft, std::move(found));
        };
    }
    return write;
}

}
