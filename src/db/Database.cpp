#include "db/Database.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

namespace db {

namespace {
QAtomicInt connectionCounter;
Database* currentDb = nullptr;

QString errorText(const QSqlError& e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.driverText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    return t;
}
} // namespace

DbError::DbError(const QString& what, const QString& driverText)
    : std::runtime_error((driverText.isEmpty() ? what : what + ": " + driverText).toStdString()),
      message_(driverText.isEmpty() ? what : what + ": " + driverText),
      driverText_(driverText)
{
}

Database::Database() : name_(QStringLiteral("ferrow-%1").arg(connectionCounter.fetchAndAddOrdered(1))) {}

Database::~Database()
{
    if (currentDb == this)
        currentDb = nullptr;
    close();
    QSqlDatabase::removeDatabase(name_);
}

bool Database::open(const ConnectionSpec& target, QString& error, int timeoutSeconds)
{
    close();
    spec_ = target;
    dialect_ = Dialect(target.driver);
    QSqlDatabase d;
    if (target.driver == DriverKind::SQLite) {
        if (!QSqlDatabase::isDriverAvailable("QSQLITE")) {
            error = "The SQLite driver for Qt (QSQLITE) is not installed.";
            return false;
        }
        d = QSqlDatabase::addDatabase("QSQLITE", name_);
        d.setDatabaseName(target.database);
        d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(timeoutSeconds * 1000));
    } else {
        if (!QSqlDatabase::isDriverAvailable("QPSQL")) {
            error = "The PostgreSQL driver for Qt (QPSQL) is not installed.";
            return false;
        }
        d = QSqlDatabase::addDatabase("QPSQL", name_);
        d.setHostName(target.host);
        d.setPort(target.port);
        d.setDatabaseName(target.database);
        d.setUserName(target.user);
        if (target.hasPassword)
            d.setPassword(target.password);
        d.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(timeoutSeconds));
    }
    if (!d.open()) {
        error = QStringLiteral("Cannot open the %1: %2").arg(describe(target), errorText(d.lastError()));
        d = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        return false;
    }
    try {
        if (target.driver == DriverKind::SQLite) {
            exec("PRAGMA foreign_keys = ON");
            exec("PRAGMA journal_mode = WAL");
            exec("PRAGMA synchronous = NORMAL");
        } else {
            exec("SET client_min_messages TO warning");
        }
        for (const QString& s : sessionSql_)
            exec(s);
    } catch (const DbError& e) {
        error = QStringLiteral("Cannot prepare the %1: %2").arg(describe(target), e.message());
        close();
        return false;
    }
    return true;
}

void Database::close()
{
    if (QSqlDatabase::contains(name_)) {
        QSqlDatabase d = QSqlDatabase::database(name_, false);
        if (d.isOpen())
            d.close();
    }
    depth_ = 0;
    rollbackOnly_ = false;
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

QSqlDatabase Database::handle() const { return QSqlDatabase::database(name_, false); }

QVariant Database::bindable(const QVariant& v) const
{
    switch (v.typeId()) {
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return d.isValid() ? QVariant(d.toString("yyyy-MM-dd")) : QVariant();
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? QVariant(dt.toString("yyyy-MM-dd HH:mm:ss")) : QVariant();
    }
    case QMetaType::Bool:
        return QVariant(v.toBool() ? 1 : 0);
    case QMetaType::QString:
        if (v.toString().isNull())
            return QVariant(QString(""));
        return v;
    default:
        return v;
    }
}

QSqlQuery Database::query(const QString& sql, const QVariantList& params)
{
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(QStringLiteral("Could not prepare the query \"%1\"").arg(sql.simplified()),
                      errorText(q.lastError()));
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, bindable(params.at(i)));
    if (!q.exec())
        throw DbError(QStringLiteral("The query \"%1\" failed").arg(sql.simplified()),
                      errorText(q.lastError()));
    return q;
}

int Database::exec(const QString& sql, const QVariantList& params)
{
    if (params.isEmpty()) {
        // Statements without values (DDL, pragmas) run directly: some cannot be prepared.
        QSqlQuery q(handle());
        if (!q.exec(sql))
            throw DbError(QStringLiteral("The statement \"%1\" failed").arg(sql.simplified()),
                          errorText(q.lastError()));
        return q.numRowsAffected();
    }
    QSqlQuery q = query(sql, params);
    return q.numRowsAffected();
}

QVariant Database::scalar(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = query(sql, params);
    if (q.next())
        return q.value(0);
    return QVariant();
}

qint64 Database::insert(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = query(sql, params);
    if (!q.next())
        throw DbError(QStringLiteral("The insert \"%1\" returned no ID").arg(sql.simplified()));
    return q.value(0).toLongLong();
}

void Database::execBatch(const QString& sql, const QList<QVariantList>& rows)
{
    Transaction t(*this);
    QSqlQuery q(handle());
    if (!q.prepare(sql))
        throw DbError(QStringLiteral("Could not prepare the query \"%1\"").arg(sql.simplified()),
                      errorText(q.lastError()));
    for (const QVariantList& row : rows) {
        for (int i = 0; i < row.size(); ++i)
            q.bindValue(i, bindable(row.at(i)));
        if (!q.exec())
            throw DbError(QStringLiteral("The statement \"%1\" failed").arg(sql.simplified()),
                          errorText(q.lastError()));
    }
    t.commit();
}

void Database::begin()
{
    if (depth_ == 0) {
        rollbackOnly_ = false;
        QSqlDatabase d = handle();
        if (!d.transaction())
            throw DbError("Could not start a transaction", errorText(d.lastError()));
    }
    ++depth_;
}

void Database::commit()
{
    if (depth_ == 0)
        return;
    if (--depth_ > 0)
        return;
    QSqlDatabase d = handle();
    if (rollbackOnly_) {
        d.rollback();
        rollbackOnly_ = false;
        throw DbError("The change was undone because part of it failed");
    }
    if (!d.commit()) {
        const QString text = errorText(d.lastError());
        d.rollback();
        throw DbError("Could not commit the change", text);
    }
}

void Database::rollback()
{
    if (depth_ == 0)
        return;
    if (--depth_ > 0) {
        rollbackOnly_ = true;
        return;
    }
    rollbackOnly_ = false;
    handle().rollback();
}

Database& current()
{
    if (!currentDb)
        throw DbError("No database connection is open");
    return *currentDb;
}

void setCurrent(Database* database) { currentDb = database; }

bool hasCurrent() { return currentDb != nullptr; }

Transaction::Transaction(Database& database) : db_(database) { db_.begin(); }

Transaction::~Transaction()
{
    if (!done_)
        db_.rollback();
}

void Transaction::commit()
{
    done_ = true;
    db_.commit();
}

} // namespace db
