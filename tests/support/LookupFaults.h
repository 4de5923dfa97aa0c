#pragma once
// The ways a code's look-up gets no answer to read from the back office, for the tables of the
// screens where a code is typed or scanned: each must be told apart from a code nobody knows.
#include "FakeHttpServer.h"

#include <QList>
#include <QString>
#include <utility>

namespace testing_support {

// What staff are told of a code that could not be looked up: the connection, to try again.
inline const QString kNotLookedUpTitle = QStringLiteral("No network connection!");
inline const QString kNotLookedUp = QStringLiteral("Check your internet settings and try again");

// Each with the name of its row.
inline QList<std::pair<const char*, FakeHttpServer::Reply>> lookupFaults()
{
    using Reply = FakeHttpServer::Reply;
    return {
        {"the connection closed without an answer", Reply::closeWithoutAnswer()},
        {"a gateway's 502 page", Reply::withStatus(502, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html")},
        {"a gateway's 504 page", Reply::withStatus(504, "<html><body><h1>504 Gateway Time-out</h1></body></html>", "text/html")},
        {"a server's 500 with its message", Reply::json(500, R"({"Message":"An error has occurred."})")},
    };
}

}
