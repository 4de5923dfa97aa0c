// Catalogue master data: seasons, size classes and sizes, VAT codes and the country's VAT
// rates, producers and their lines, colours and colour groups, the producer-line trees of
// frames, lenses and treatments, and new barcodes for a style.
#include "backoffice/BackOfficeCompletions.h"
#include "backoffice/CatalogueOperations.h"
#include "backoffice/NumericOrdering.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "records/CatalogueLookupRecords.h"
#include "records/GenericResponses.h"
#include "records/StoreSetupRecords.h"
#include "records/WorkOrderViews.h"

namespace {
// The name filter of a list without a condition of its own. The blanks around "=" are
// what the server has always been sent.
void addNameFilter(UrlText& url, const std::optional<QString>& searchText)
{
    // Text beginning with "&" needs an earlier parameter, so callers write "?$orderby=Name" first.
    // Searching for Ray adds a substringof test on Name. An absent optional adds nothing and the
    // whole list is asked for, but an optional holding an empty string still adds the clause.
    if (searchText)
        url.fixed(u"&$filter = substringof('").literal(*searchText).fixed(u"',Name)");
}

// The name filter added to a condition already in the query.
void andNameFilter(UrlText& url, const std::optional<QString>& searchText)
{
    // The added text starts with " and", so it only works while $filter is the last parameter in
    // the URL. With producer 7 and the text Ray, the condition reads: ProducerId eq 7 and
    // substringof('Ray',Name).
    if (searchText)
        url.fixed(u" and substringof('").literal(*searchText).fixed(u"',Name)");
}

// The only entry of the reply's list; null for no list, an empty one or several entries.
template <RecordType Response>
StateController::ReplyHandler singleEntry(std::function<void(std::shared_ptr<typename Response::Element>)> done)
{
    // The controller argument is left unnamed because the record goes straight to the caller and
    // no list held by the controller changes.
    return [done = std::move(done)](StateController&, const HttpResponse& reply) {
        const auto record = completion::decoded<Response>(reply);
        // The checks run left to right, so first() is reached only on a list that exists and has
        // exactly one entry. Two matches give null rather than an arbitrary pick, and the caller
        // cannot tell that from a failed reply or from no match.
        done(record && record->value && record->value->size() == 1 ? record->value->first() : nullptr);
    };
}
}

// The list in the reply is aimed at _seasons, and the caller's completion receives only a flag, so
// the seasons themselves are read from the controller.
void StateController::loadSeasons(const std::optional<QString>& searchText, std::function<void(bool)> completion)
{
    UrlText url = address(operations::loadSeasons);
    url.fixed(u"?$orderby=Name");
    addNameFilter(url, searchText);
    // The operation is named twice, for the address and for the sending. A method copied from this
    // one must change both.
    sendQuery(operations::loadSeasons, url,
              completion::storedListFlag<SeasonsResponse>(completion::replacing(&StateController::_seasons),
                                                          std::move(completion)));
}

void StateController::loadSizeClasses(const std::optional<QString>& searchText, std::function<void(bool)> completion)
{
    UrlText url = address(operations::loadSizeClasses);
    url.fixed(u"?$orderby=Name");
    if (searchText) {
        // The same text is tried against name and code, so XL finds a class that has it in either.
        // The "or" stands without brackets: since "and" binds tighter in OData, a condition
        // appended after it would restrict only the Code half.
        url.fixed(u"&$filter = substringof('")
            .literal(*searchText)
            .fixed(u"',Name) or substringof('")
            .literal(*searchText)
            .fixed(u"',Code)");
    }
    sendQuery(operations::loadSizeClasses, url,
              completion::storedListFlag<SizeClassesResponse>(completion::replacing(&StateController::_sizeClass),
                                                              std::move(completion)));
}

void StateController::getSizeClass(qint64 sizeClassId, std::function<void(std::shared_ptr<SizeClass>)> completion)
{
    UrlText url = address(operations::getSizeClass);
    // Asking by filter instead of by key makes the reply a list even for one id, which is why
    // singleEntry has to unwrap it.
    url.fixed(u"?$filter=SizeClassId eq ").wholeNumber(sizeClassId);
    sendQuery(operations::getSizeClass, url, singleEntry<SizeClassesResponse>(std::move(completion)));
}

void StateController::loadVats(const std::optional<QString>& searchText, std::function<void(bool)> completion)
{
    UrlText url = address(operations::loadVats);
    url.fixed(u"?$orderby=Name");
    addNameFilter(url, searchText);
    sendQuery(operations::loadVats, url,
              completion::storedListFlag<VatsResponse>(completion::replacing(&StateController::_vat),
                                                       std::move(completion)));
}

// Leaves _vat as it is: the rate found, or null, goes only to the completion.
void StateController::getVat(qint64 vatId, std::function<void(std::shared_ptr<Vat>)> completion)
{
    UrlText url = address(operations::getVat);
    url.fixed(u"?$filter=VatId eq ").wholeNumber(vatId);
    sendQuery(operations::getVat, url, singleEntry<VatsResponse>(std::move(completion)));
}

void StateController::loadProducers(const std::optional<QString>& searchText, std::function<void(bool)> completion)
{
    UrlText url = address(operations::loadProducers);
    url.fixed(u"?$orderby=Name");
    addNameFilter(url, searchText);
    sendQuery(operations::loadProducers, url,
              completion::storedListFlag<ProducersResponse>(completion::replacing(&StateController::_producer),
                                                            std::move(completion)));
}

void StateController::loadProducerLines(qint64 producerId, const std::optional<QString>& searchText,
                                        std::function<void(bool)> completion)
{
    UrlText url = address(operations::loadProducerLines);
    // No $orderby is sent here, unlike in loadProducers, so the lines are requested without any
    // particular order. The producer condition must come before the name filter, which continues
    // it.
    url.fixed(u"?$filter=ProducerId eq ").wholeNumber(producerId);
    andNameFilter(url, searchText);
    sendQuery(operations::loadProducerLines, url,
              completion::storedListFlag<ProducerLinesResponse>(
                  completion::replacing(&StateController::_producerLine), std::move(completion)));
}

void StateController::loadSizes(qint64 sizeClassId, std::function<void(bool)> completion)
{
    UrlText url = address(operations::loadSizes);
    url.fixed(u"?$filter=SizeClassId eq ").wholeNumber(sizeClassId);
    sendQuery(operations::loadSizes, url,
              completion::storedListFlag<SizesResponse>(
                  [](StateController& sender, QList<std::shared_ptr<Size>> sizes) {
                      // The query asks for no order, so the sizes are sorted here, by code read as
                      // a whole number. That puts 8 before 10, where a plain text sort would put
                      // 10 first.
                      sender._size = orderByNumericKey<Size>(sizes, &Size::code, NumericKeyKind::WholeNumber);
                  },
                  std::move(completion)));
}

void StateController::loadColors(qint64 colorGroupId, const std::optional<QString>& searchText,
                                 std::function<void(bool)> completion)
{
    UrlText url = address(operations::loadColors);
    // $orderby comes before $filter on purpose: the name condition is appended at the very end of
    // the URL and would otherwise land in the sort expression.
    url.fixed(u"?$orderby=Name&$filter=ColorGroupId eq ").wholeNumber(colorGroupId);
    andNameFilter(url, searchText);
    sendQuery(operations::loadColors, url,
              completion::storedListFlag<ColorsResponse>(completion::replacing(&StateController::_color),
                                                         std::move(completion)));
}

// The completion has three outcomes to tell apart: null when the reply gave no list, a group with
// id -1 when no group has that name, and otherwise the group found. Testing the pointer alone is
// not enough.
void StateController::getColorGroup(const QString& name, std::function<void(std::shared_ptr<ColorGroup>)> completion)
{
    // The name keeps its own encoding: only letters and digits stay as they are, so its
    // quotes (doubled first) reach the server inside the literal.
    UrlText url = address(operations::getColorGroup);
    // Quotes must be doubled before encoding, because afterwards there are no plain quotes left to
    // double. O'Neil becomes O''Neil first, and only then are the two quotes encoded. The outer
    // quotes are added separately, so they stay as delimiters.
    url.fixed(u"?$filter=Name eq ")
        .fixed(u"'")
        .encodedBytes(UrlText::encodeAlphanumeric(UrlText::doubledQuotes(name)))
        .fixed(u"'");
    sendQuery(operations::getColorGroup, url,
              [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  const auto groups = completion::decoded<ColorGroupsResponse>(reply);
                  if (!groups || !groups->value) {
                      completion(nullptr);
                  } else if (groups->value->isEmpty()) {
                      auto none = std::make_shared<ColorGroup>();
                      none->colorGroupId = -1;
                      completion(none);
                  } else {
                      // Several groups with the same name are not an error here: the first is
                      // taken, whereas singleEntry would give null.
                      completion(groups->value->first());
                  }
              });
}

void StateController::generateBarcode(qint64 barcodeTypeId, qint64 styleId, bool isDefault,
                                      std::function<void(QString)> completion)
{
    UrlText url = address(operations::generateBarcode);
    url.fixed(u"?BarcodeTypeId=")
        .wholeNumber(barcodeTypeId)
        .fixed(u"&StyleId=")
        .wholeNumber(styleId)
        .fixed(u"&IsDefault=")
        .fixed(isDefault ? u"true" : u"false");
    // These are plain query parameters rather than a $filter, and the flag is spelled out as the
    // word true or false.
    sendQuery(operations::generateBarcode, url,
              [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
                  const auto barcode = completion::decoded<FiscalCodeResponse>(reply);
                  // An empty string stands for a reply that could not be decoded as well as for
                  // one without a value, so callers should test for empty before using the
                  // barcode.
                  completion(barcode && barcode->value ? *barcode->value : QString());
              });
}

void StateController::loadCountryVats(std::function<void(bool)> completion)
{
    const auto login = SettingsController::shared().userSettings();
    UrlText url = address(operations::loadCountryVats);
    // Without user settings the filter becomes CountryId eq -1 and the request is still sent.
    // There is no early return, so the outcome is left to the reply handler.
    url.fixed(u"?$filter=CountryId eq ").wholeNumber(login ? login->countryId : qint64(-1));
    sendQuery(operations::loadCountryVats, url,
              [completion = std::move(completion)](StateController& sender, const HttpResponse& reply) {
                  const auto vats = completion::decoded<CountryVatsResponse>(reply);
                  // An empty list counts as failure here, and the return comes before the setter,
                  // so rates loaded earlier stay in place.
                  if (!vats || !vats->value || vats->value->isEmpty()) {
                      completion(false);
                      return;
                  }
                  // The rates are set before the completion runs, so a caller told true can read
                  // the new ones at once.
                  sender.setCountryVats(*vats->value);
                  completion(true);
              });
}

void StateController::loadFrameProducerLines(
    qint64 parentId, const std::optional<QString>& searchText,
    std::function<void(std::optional<QList<std::shared_ptr<WSFramesProducerLinesView>>>)> completion)
{
    UrlText url = address(operations::loadFrameProducerLines);
    // Only the direct children of parentId are requested. To go down the tree, call again with the
    // id of a line from the result.
    url.fixed(u"?$orderby=Name&$filter=ParentId eq ").wholeNumber(parentId);
    andNameFilter(url, searchText);
    // The list goes to the caller and no controller member is named as its target, so whoever
    // shows the tree must keep the levels already loaded.
    sendQuery(operations::loadFrameProducerLines, url,
              completion::listResult<WSFramesProducerLinesViewResponse>(std::move(completion)));
}

void StateController::loadLensProducerLines(
    qint64 parentId, const std::optional<QString>& searchText,
    std::function<void(std::optional<QList<std::shared_ptr<WSLensProducerLinesView>>>)> completion)
{
    UrlText url = address(operations::loadLensProducerLines);
    url.fixed(u"?$orderby=Name&$filter=ParentId eq ").wholeNumber(parentId);
    // The name condition is joined to the parent condition, so a search covers this one level and
    // does not find matching lines deeper in the tree.
    andNameFilter(url, searchText);
    sendQuery(operations::loadLensProducerLines, url,
              completion::listResult<WSLensProducerLinesViewResponse>(std::move(completion)));
}

void StateController::loadTreatmentProducerLines(
    qint64 parentId, const std::optional<QString>& searchText,
    std::function<void(std::optional<QList<std::shared_ptr<WSTreatmentsProducerLinesView>>>)> completion)
{
    UrlText url = address(operations::loadTreatmentProducerLines);
    url.fixed(u"?$orderby=Name&$filter=ParentId eq ").wholeNumber(parentId);
    // As with frames and lenses, this relies on the ParentId condition being the last thing
    // written to the URL.
    andNameFilter(url, searchText);
    sendQuery(operations::loadTreatmentProducerLines, url,
              completion::listResult<WSTreatmentsProducerLinesViewResponse>(std::move(completion)));
}
