#pragma once
#include "backoffice/UrlText.h"

// How one back-office operation is sent: the fixed part of its request. Each operation has
// one descriptor (BackOfficeOperations.h); the request templates of StateController read it.
struct BackOfficeOperation
{
    enum class Service {
        OData,           // odataBaseUrl
        PromoEngine,     // promoEngineBaseUrl
        PaymentTerminal, // paymentTerminalBaseUrl
        Custom,          // the operation builds the whole address itself
    };

    // For console lines.
    const char* name;
    const char* method = "GET";
    // A read changes nothing at the back office: when its connection drops before the answer,
    // the HTTP stack may send it again by itself. Every other operation, whatever its method
    // (this back office hands out numbers, charges cards and uses vouchers with GET), goes out
    // once per send, and a dropped connection is a lost answer for the write road to resolve.
    bool read = false;
    Service service = Service::OData;
    // Resource path after the base, up to the query (without "?").
    const char* path = "";
    // WholeUrl: the address is percent-encoded with the URL-query set; AsBuilt: it is sent
    // as built (values are encoded either way, see UrlText).
    UrlText::Encoding encoding = UrlText::Encoding::WholeUrl;
    // Localisation key of the progress overlay's text; null shows neither the overlay nor
    // the network activity indicator.
    const char* overlayKey = nullptr;
    // Whether "..." follows the overlay's text.
    bool overlayEllipsis = false;
    // Longest silence allowed in the exchange, and longest the whole exchange may take.
    int timeoutSeconds = 60;
};
