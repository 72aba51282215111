#pragma once
// Bounds on the shape of an XML document, counted in one pass before a reader builds anything
// of it. Qt's reader compares each attribute with every other one of its element and looks each
// prefix up among all the namespace declarations around it, so one element with a hundred
// thousand attributes, or thousands of declarations in scope, cost it minutes of the only
// thread of the Web Connector service. Within these bounds it reads any document in time
// proportional to its length, and the tree built of it stays proportional too.
//
// The count is not a reader: a document that is not well-formed is left to the reader that
// follows, which stops at the first fault, and up to that point the count agrees with it.
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace ferrow::qb {

struct XmlLimits {
    int maxDepth = 256;
    int maxAttributes = 64;           // on one element, namespace declarations included
    int maxNamespaces = 64;           // declarations in the whole document
    int maxNameLength = 256;          // an element's or an attribute's name, prefix included
    qsizetype maxElements = 500000;   // in the whole document
};

// What puts the document beyond the limits, as the end of a sentence ("an element carries more
// than 64 attributes"); also a document type declaration, which no message of the accounting
// package or the Web Connector holds and which could declare attributes of its own. Empty when
// the document is within them.
QString xmlShapeProblem(QByteArrayView utf8, const XmlLimits& limits);
QString xmlShapeProblem(QStringView text, const XmlLimits& limits);

} // namespace ferrow::qb
