#include "db/Grants.h"

#include <QSqlQuery>

namespace db::grants {

namespace {

// A role or schema cannot be a bound value in GRANT: the server quotes its name as an
// identifier, and only names it has just confirmed go into the statement.
QString quotedIdentifier(Database& database, const QString& name)
{
    return database.scalar("SELECT quote_ident(?)", {name}).toString();
}

void grantTo(Database& database, const QString& quotedRole)
{
    const QString schema = database.scalar("SELECT quote_ident(current_schema())").toString();
    database.exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, quotedRole));
    database.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %1 TO %2")
                      .arg(schema, quotedRole));
    // The version row says which program may write; only an upgrade changes it.
    database.exec(QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON SchemaVersion FROM %1").arg(quotedRole));
    database.exec(QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(schema, quotedRole));
}

} // namespace

void grantDataRights(Database& database, const QString& role)
{
    if (!database.dialect().isPostgres())
        throw DbError(QStringLiteral("Rights are given to a role on a PostgreSQL database only; an SQLite database is "
                                     "guarded by its file's permissions."));
    QSqlQuery q = database.query("SELECT r.rolsuper, r.rolname = current_user, "
                                 "r.oid = (SELECT datdba FROM pg_database WHERE datname = current_database()) "
                                 "FROM pg_roles r WHERE r.rolname = ?",
                                 {role});
    if (!q.next())
        throw DbError(QStringLiteral("There is no database role \"%1\"; create it first (CREATE ROLE %1 LOGIN).").arg(role));
    if (q.value(1).toBool())
        throw DbError(QStringLiteral("\"%1\" is the role that runs ferrow-admin, which owns what it creates; name the "
                                     "workstations' own role.")
                          .arg(role));
    if (q.value(0).toBool() || q.value(2).toBool())
        throw DbError(QStringLiteral("The role \"%1\" is a superuser or owns the database, so it may change the schema "
                                     "whatever it is granted; give the workstations a role of their own.")
                          .arg(role));
    Transaction tx(database);
    grantTo(database, quotedIdentifier(database, role));
    tx.commit();
}

QStringList grantedRoles(Database& database)
{
    QStringList roles;
    if (!database.dialect().isPostgres())
        return roles;
    QSqlQuery q = database.query("SELECT DISTINCT r.rolname FROM pg_class c CROSS JOIN LATERAL aclexplode(c.relacl) a "
                                 "JOIN pg_roles r ON r.oid = a.grantee "
                                 "WHERE c.oid = to_regclass('schemaversion') AND a.privilege_type = 'SELECT' "
                                 "AND a.grantee <> c.relowner ORDER BY r.rolname");
    while (q.next())
        roles << q.value(0).toString();
    return roles;
}

void renewGrants(Database& database)
{
    const QStringList roles = grantedRoles(database);
    for (const QString& role : roles)
        grantTo(database, quotedIdentifier(database, role));
}

} // namespace db::grants
