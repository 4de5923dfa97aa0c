// Codes the scanner hands on (and texts typed in their place) on their way to the back office:
// into the decode request's body, and into addresses as a value, an OData text literal, a
// number or an identifier. Whatever the text, the address keeps its own parameters (none added,
// none cut) and the body reads back as JSON.
#include "FuzzSupport.h"

#include "backoffice/UrlText.h"
#include "records/BarcodeDecoderRecords.h"

#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>
#include <cstdio>
#include <cstdlib>

namespace {
[[noreturn]] void scannedCodeFault(const char* what, const QByteArray& url)
{
    std::fprintf(stderr, "==brevan-fuzz== %s: %s\n", what, url.constData());
    std::abort();
}
}

BREVAN_FUZZ_TARGET
{
    const QString code = fuzzing::text(data, size);

    const auto request = DecodeBarcodeRequest::init(code, nullptr);
    const QByteArray body = encodeJSONBody(*request);
    if (QJsonDocument::fromJson(body).isNull())
        scannedCodeFault("the decode request's body is not JSON", body);

    // Each position in an address encoded whole, then in one sent as built (whose template is
    // encoded already).
    for (int position = 0; position < 8; ++position) {
        const bool asBuilt = position >= 4;
        const QStringView space = asBuilt ? u"%20" : u" ";
        UrlText url(asBuilt ? UrlText::Encoding::AsBuilt : UrlText::Encoding::WholeUrl);
        url.fixed(u"http://127.0.0.1/Ostrela/v4/WSStyleInfo?$filter=");
        switch (position % 4) {
        case 0:
            url.fixed(u"substringof('").literal(code).fixed(u"',Code)");
            break;
        case 1:
            url.fixed(u"Code").fixed(space).fixed(u"eq").fixed(space).value(code);
            break;
        case 2:
            url.fixed(u"StyleId").fixed(space).fixed(u"eq").fixed(space).wholeNumber(code);
            break;
        default:
            url.fixed(u"ProductId").fixed(space).fixed(u"eq").fixed(space).fixed(u"guid'").guid(code).fixed(u"'");
            break;
        }
        url.fixed(u"&$top=1");
        if (!url.isValid())
            continue;
        const QUrl parsed = QUrl::fromEncoded(url.encoded(), QUrl::StrictMode);
        if (!parsed.isValid() || parsed.hasFragment() || parsed.path() != QLatin1String("/Ostrela/v4/WSStyleInfo"))
            scannedCodeFault("the code changed the address", url.encoded());
        const QUrlQuery query(parsed);
        if (query.queryItems().size() != 2 || query.queryItemValue(QStringLiteral("$top")) != QLatin1String("1"))
            scannedCodeFault("the code changed the address's parameters", url.encoded());
    }
    return 0;
}
