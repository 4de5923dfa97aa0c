#pragma once
// A JSON document held in a few flat arrays, as records read it: built straight from a reply
// body in one pass, without a node per value on the heap, with each object's members
// indexed by key. QJsonDocument builds a tree that is slower to build and to look up in;
// records never need the tree, only "the value of this key" and "each element of this list".
//
// A body is read the way QJsonDocument reads it: the same texts are accepted and give the
// same values (a later duplicate key wins, whole numbers keep all their digits). What the
// fast reader does not take (a control character inside a string, an unpaired surrogate
// escape, high or low, very deep nesting) makes parse() give up, and decodeRecord() then asks
// QJsonDocument and converts its object.

#include "records/JsonScalar.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QLatin1StringView>

#include <optional>
#include <vector>

class FlatJson
{
public:
    using Index = quint32;
    using Kind = JsonScalar::Kind;
    static constexpr Index root = 0;

    // The document of a body whose top level is an object; none when the body is anything
    // else or holds something the fast reader leaves to QJsonDocument.
    static std::optional<FlatJson> parse(const QByteArray& body);
    // The same document built from an object that QJsonDocument decoded or code assembled.
    static FlatJson fromObject(const QJsonObject& object);

    Kind kind(Index node) const { return nodes_[node].kind; }
    // A value as a scalar (an array or object gives only its kind). Strings are views into
    // this document.
    JsonScalar scalar(Index node) const;

    // The value of an object's member with that key (the last one when a key repeats).
    std::optional<Index> member(Index object, QLatin1StringView key, quint32 keyHash) const;

    // The elements of an array, in order: first(), then next() until count() are seen.
    quint32 count(Index container) const { return nodes_[container].size; }
    Index first(Index container) const { return container + 1; }
    Index next(Index node) const { return nodes_[node].end; }

    // The hash that keys are indexed by; JsonKey computes it for its literal at compile time.
    static constexpr quint32 keyHash(const char* key, qsizetype size)
    {
        quint32 hash = 2166136261u;
        for (qsizetype i = 0; i < size; ++i)
            hash = (hash ^ static_cast<unsigned char>(key[i])) * 16777619u;
        return hash;
    }

private:
    friend class FlatJsonBuilder;
    friend class FlatJsonReader;

    struct Node
    {
        Kind kind = Kind::Null;
        bool boolean = false;
        // The index after this node's subtree: its next sibling.
        Index end = 0;
        // String: offset of its UTF-8 bytes in text_. Number: index in numbers_. Object:
        // index of its first member in members_.
        quint32 offset = 0;
        // String: byte length. Array: element count. Object: member count.
        quint32 size = 0;
        // Object with many members: offset of its key index in slots_, whose size is a power
        // of two, mask + 1.
        quint32 slotsOffset = 0;
        quint32 slotsMask = 0;
    };
    struct Number
    {
        double value = 0;
        std::optional<qint64> exactInteger;
    };
    struct Member
    {
        quint32 keyOffset = 0;
        quint32 keyLength = 0;
        quint32 hash = 0;
        Index value = 0;
    };

    bool keyIs(const Member& member, QLatin1StringView key, quint32 hash) const;

    std::vector<Node> nodes_;
    std::vector<Number> numbers_;
    std::vector<Member> members_;
    std::vector<qint32> slots_;
    QByteArray text_;
};
