#pragma once
// The report engine. A layout is a description: the fields its rows carry (bound to the
// query's columns by name), a page header with the company block and the title, an optional
// report header, group bands, the detail band, totals and a page footer with the printed-by
// line and the page numbers. A Document is one run of a layout over its own copy of the rows,
// laid out into pages once; painting a page, printing and saving as PDF never touch the
// database again.
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <stdexcept>

class QPainter;
class QPrinter;
class QPagedPaintDevice;
class QSqlQuery;

namespace ferrow::report {

// A failure of a report run, worded for the user.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    QString message() const { return message_; }

private:
    QString message_;
};

// Long work on a report (laying it out, printing, saving it) tells how far it has come: done of
// total steps (rows laid out, pages painted); false stops it.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// The work was stopped because its progress said so; nothing of it is kept.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled by the user"; }
};

// What a declared field holds.
enum class Kind { Number, Integer, Text, Memo, DateTime, YesNo };

// One field of the layout's data table. Two fields may share a name when the query returns
// that column twice; the second is bound to the second column of that name.
struct Field {
    QString name;
    Kind kind = Kind::Text;
    int length = 0;
};

// How a value is printed.
enum class Format {
    Text,      // as stored; NULL is empty
    Date,      // the date alone
    DateTime,  // the date, with the time of day where one is held
    Money,     // $1,234.50, negatives in brackets
    Number,    // 1,234.50
    Integer,   // 1,234
    YesNo,     // Yes / No
    Phone      // ten digits as (540) 555-0142; any other text as stored
};

enum class Style {
    Body,
    Bold,
    Muted,     // secondary information in grey
    Label,     // the small caption before a value
    Heading,   // column headings
    Banner,    // the text of a group band
    Strong     // large bold (the company's name, an invoice's number)
};

enum class Aggregate { None, Sum, Count };

// One piece of a printed text: a field of the row or a named text object set by the report
// procedure. The prefix is written only between two non-empty pieces, so a missing middle name
// leaves no double blank and a missing city no stray comma.
struct Part {
    QString name;
    QString prefix;
    bool textObject = false;
    int occurrence = 0;
    Format format = Format::Text;
    QString literal;   // a fixed text instead of a value (name empty)
    QString when;      // a yes/no field: the piece prints only on rows where it is set

    Part& onlyIf(const QString& flag) { when = flag; return *this; }
};

// A printed value in a line of a band.
struct Cell {
    QString label;   // a table's column heading, or the caption before the value
    QList<Part> parts;
    Format format = Format::Text;
    double width = 1;
    Qt::Alignment align = Qt::AlignLeft;
    Style style = Style::Body;
    bool wrap = true;      // long text continues on further lines (dates and amounts never do)
    Aggregate aggregate = Aggregate::None;
    // With an aggregate only the rows whose whereField holds whereValue count; without one
    // the cell prints only on such a row.
    QString whereField;
    QString whereValue;

    Cell& w(double share) { width = share; return *this; }
    Cell& right() { align = Qt::AlignRight; return *this; }
    Cell& center() { align = Qt::AlignHCenter; return *this; }
    Cell& as(Style s) { style = s; return *this; }
    Cell& oneLine() { wrap = false; return *this; }
    Cell& caption(const QString& text) { label = text; return *this; }
    Cell& sum() { aggregate = Aggregate::Sum; return *this; }
    Cell& count() { aggregate = Aggregate::Count; return *this; }
    Cell& where(const QString& field, const QString& value)
    {
        whereField = field;
        whereValue = value;
        return *this;
    }
};

// Cell makers for layout descriptions.
Cell value(const QString& field, Format format = Format::Text);
Cell joined(const QList<Part>& parts);
Cell textObject(const QString& name);
Cell fixed(const QString& text);
Cell gap(double share = 1);
Part part(const QString& field, const QString& prefix = QString(), Format format = Format::Text);
// A fixed text among the values ("Suspended").
Part literal(const QString& text, const QString& prefix = QString());
// The second column of that name (a query that returns a column twice).
Part secondPart(const QString& field, const QString& prefix = QString(), Format format = Format::Text);

struct Line {
    QList<Cell> cells;
    Line() = default;
    Line(std::initializer_list<Cell> c) : cells(c) {}
};

enum class BandStyle {
    Plain,    // values only
    Table,    // values under column headings (the first line's labels), rows shaded alternately
    Card,     // each value after its caption, a thin rule under each record
    Banner,   // a shaded band that opens a group
    Totals    // a rule above, bold values
};

struct Band {
    QString name;    // the section name a report procedure may suppress
    BandStyle style = BandStyle::Plain;
    QList<Line> lines;
    bool isEmpty() const { return lines.isEmpty(); }
};

struct Group {
    QStringList keys;     // a new group begins when any of these fields changes
    Band header;
    Band footer;
    // Keys compare as printed in this format (Date: items of one day form one group
    // whatever their time); Text compares the stored values.
    Format keyFormat = Format::Text;
};

enum class Orientation { Portrait, Landscape };

struct Layout {
    QString name;             // crpt...
    QString title;
    Orientation orientation = Orientation::Portrait;
    QList<Field> fields;      // the data table, as the query returns it
    // The page header's bands read text objects, and fields of the first row.
    Band company;             // top left of every page
    Band subtitle;            // under the title on every page
    Band reportHeader;        // once, from the first row
    QList<Group> groups;      // outermost first
    Band detail;              // once per row
    Band detailHeadings;      // a Table detail's column headings (its own section name)
    // The column headings once at the top of each page, rather than under every group band.
    bool headingsPerPage = false;
    // A row prints its detail only when one of these fields holds a value (a contract without
    // vehicles still returns its own row). Empty: every row prints.
    QStringList detailPresent;
    QString emptyText;        // printed when no row prints a detail or opens a group
    Band reportFooter;        // after the last row; aggregates run over every row
    QString printedByObject;  // the text object of the page footer's printed line; empty: none
};

// The report's own copy of the rows: the declared fields' values, in field order.
struct ReportData {
    QList<Field> fields;
    QVector<QVector<QVariant>> rows;

    // Reads every row of query, taking each declared field from the column of the same name
    // (the nth column of that name for the nth field so named). Further columns are ignored.
    // Throws ReportError naming a field the query lacks.
    static ReportData bind(QSqlQuery& query, const QList<Field>& fields);
    // The column each declared field is bound to, among columns of these names (as bind()
    // binds them). Throws ReportError naming a field the columns lack.
    static QVector<int> columnsOf(const QStringList& columnNames, const QList<Field>& fields);
    // The columns of a query result as the field list a layout would declare.
    int indexOf(const QString& name, int occurrence = 0) const;
};

// The printed text of a value in a format (supplied by the program, which knows how it shows
// dates and amounts).
using ValueFormatter = std::function<QString(const QVariant&, Format)>;

// Checks that every cell of the layout names a declared field; the names it lacks.
QStringList unknownFields(const Layout& layout);

class Document {
public:
    // A page is painted in units of 1/1200 inch from the paper's corner.
    static constexpr double kUnitsPerInch = 1200;

    // Lays out every page. Throws ReportError when a cell names a field the layout lacks, and
    // Cancelled when progress (told of the rows laid out) says stop.
    static std::unique_ptr<Document> build(const Layout& layout, ReportData data,
                                           const QMap<QString, QString>& texts,
                                           const QSet<QString>& suppressed, const ValueFormatter& format,
                                           const Progress& progress = {});
    ~Document();

    const QString& layoutName() const;
    const ReportData& data() const;
    int pageCount() const;
    // The paper in points (1/72 inch).
    QSizeF paperSize() const;
    bool landscape() const;

    // Draws page (0-based) with the painter's unit being 1/1200 inch from the paper's corner.
    void paintPage(QPainter& painter, int page) const;
    // progress below hears of each page painted. When it says stop, Cancelled is thrown.
    //
    // Prints the pages of the printer's page ranges and order (every page without) on printer, its
    // paper set to the report's; false when the printer could not be started. On Cancelled the
    // pages painted so far are the caller's to discard (a PrintJob never hands them on); a
    // printer that writes a file (PDF) leaves none.
    bool print(QPrinter& printer, const Progress& progress = {}) const;
    // Writes every page to a PDF file, which appears only when it is complete (a file of that
    // name before stays as it was on failure or Cancel); false when it could not be written.
    bool savePdf(const QString& path, const Progress& progress = {}) const;
    // Paints every page on a paged device already set to the report's paper.
    bool render(QPagedPaintDevice& device, double dotsPerInch, const Progress& progress = {}) const;
    // Paints these pages (0-based, in this order); progress hears of the pages painted of them.
    bool renderPages(QPagedPaintDevice& device, double dotsPerInch, const QList<int>& pages,
                     const Progress& progress = {}) const;

private:
    struct Impl;
    explicit Document(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace ferrow::report
