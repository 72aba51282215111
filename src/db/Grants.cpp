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

QString quotedSchema(Database& database) { return database.scalar("SELECT quote_ident(current_schema())").toString(); }

void grantTo(Database& database, const QString& quotedRole)
{
    const QString schema = quotedSchema(database);
    database.exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, quotedRole));
    database.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %1 TO %2")
                      .arg(schema, quotedRole));
    // The version row says which program may write; only an upgrade changes it.
    database.exec(QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON SchemaVersion FROM %1").arg(quotedRole));
    database.exec(QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(schema, quotedRole));
}

// What the role that runs this creates in the schema from now on gives the role its rows: how
// the granted roles are remembered, and how a table made later by the owner serves them too.
void remember(Database& database, const QString& quotedRole)
{
    const QString schema = quotedSchema(database);
    database.exec(QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA %1 GRANT SELECT, INSERT, UPDATE, DELETE ON "
                                 "TABLES TO %2")
                      .arg(schema, quotedRole));
    database.exec(QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA %1 GRANT USAGE, SELECT ON SEQUENCES TO %2")
                      .arg(schema, quotedRole));
}

QStringList names(QSqlQuery q)
{
    QStringList found;
    while (q.next())
        found << q.value(0).toString();
    return found;
}

// The roles an earlier ferrow-admin granted before granted roles were remembered: those other
// than the owner that may read the schema version and write the rows of some table (a role
// given only reading, an auditor, is none of them).
QStringList grantedBeforeRemembered(Database& database)
{
    return names(database.query(
        "SELECT r.rolname FROM pg_roles r WHERE has_table_privilege(r.oid, to_regclass('schemaversion'), 'SELECT') "
        "AND NOT r.rolsuper AND r.oid <> (SELECT relowner FROM pg_class WHERE oid = to_regclass('schemaversion')) "
        "AND r.oid <> (SELECT datdba FROM pg_database WHERE datname = current_database()) "
        "AND EXISTS (SELECT 1 FROM pg_class c CROSS JOIN LATERAL aclexplode(c.relacl) a WHERE a.grantee = r.oid "
        "AND c.relnamespace = to_regnamespace(current_schema()) AND c.relkind = 'r' "
        "AND a.privilege_type IN ('INSERT', 'UPDATE', 'DELETE')) "
        "ORDER BY r.rolname"));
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
    const QString quoted = quotedIdentifier(database, role);
    grantTo(database, quoted);
    remember(database, quoted);
    tx.commit();
}

QStringList grantedRoles(Database& database)
{
    if (!database.dialect().isPostgres())
        return {};
    return names(database.query("SELECT DISTINCT r.rolname FROM pg_default_acl d "
                                "CROSS JOIN LATERAL aclexplode(d.defaclacl) a JOIN pg_roles r ON r.oid = a.grantee "
                                "WHERE d.defaclnamespace = to_regnamespace(current_schema()) "
                                "AND d.defaclobjtype = 'r' AND a.privilege_type = 'INSERT' ORDER BY r.rolname"));
}

QStringList renewGrants(Database& database, const QStringList& added)
{
    QStringList said;
    if (!database.dialect().isPostgres())
        return said;
    QStringList roles = grantedRoles(database);
    if (roles.isEmpty()) {
        roles = grantedBeforeRemembered(database);
        for (const QString& role : roles) {
            remember(database, quotedIdentifier(database, role));
            said << QStringLiteral("The role \"%1\", which may write rows, is remembered as a role granted with "
                                   "--grant: what later upgrades add gives it the same rights.")
                        .arg(role);
        }
    }
    if (roles.isEmpty() || added.isEmpty())
        return said;
    // Names the server made of what is in this schema now: the new tables and their sequences.
    QStringList tables, sequences;
    for (const QString& table : added) {
        tables << database.scalar("SELECT to_regclass(?)::text", {table.toLower()}).toString();
        sequences << names(database.query("SELECT s.oid::regclass::text FROM pg_depend d JOIN pg_class s ON s.oid = d.objid "
                                          "WHERE d.classid = 'pg_class'::regclass AND d.refclassid = 'pg_class'::regclass "
                                          "AND d.refobjid = to_regclass(?) AND s.relkind = 'S'",
                                          {table.toLower()}));
    }
    const bool versionAdded = added.contains(QStringLiteral("SchemaVersion"), Qt::CaseInsensitive);
    for (const QString& role : roles) {
        const QString quoted = quotedIdentifier(database, role);
        database.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2").arg(tables.join(", "), quoted));
        if (versionAdded)
            database.exec(QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON SchemaVersion FROM %1").arg(quoted));
        if (!sequences.isEmpty())
            database.exec(QStringLiteral("GRANT USAGE, SELECT ON SEQUENCE %1 TO %2").arg(sequences.join(", "), quoted));
        said << QStringLiteral("The role \"%1\" may read and write the rows of what the upgrade added (%2), as it was "
                               "granted with --grant; its rights on everything else are as they were.")
                    .arg(role, added.join(", "));
    }
    return said;
}

} // namespace db::grants
