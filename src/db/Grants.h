#pragma once
// The rights of the workstations' role on a shared PostgreSQL database. The database, its tables
// and the guard's triggers belong to the role that creates and upgrades them (ferrow-admin); the
// workstations and the Web Connector service connect as another role, which may read and write
// rows and nothing else: it cannot alter or drop a table or a trigger, nor the database.
#include "db/Database.h"

#include <QString>
#include <QStringList>

namespace db::grants {

// Gives role SELECT, INSERT, UPDATE and DELETE on every table of the schema (SELECT alone on the
// schema version, which only an upgrade writes), USAGE and SELECT on its sequences, and USAGE on
// the schema; in one transaction. Refuses (DbError, a plain sentence) on SQLite, for a role that
// does not exist, for the role that runs this (it owns what it creates), for a superuser and for
// the database's owner: each may do everything anyway.
void grantDataRights(Database& database, const QString& role);

// The roles granted data rights so far (those that may read the schema version besides its
// owner). Empty on SQLite.
QStringList grantedRoles(Database& database);

// Gives every role granted so far its rights on what an upgrade added (tables, sequences): run
// by schema::createOrUpgrade, so an upgrade keeps the workstations working.
void renewGrants(Database& database);

} // namespace db::grants
