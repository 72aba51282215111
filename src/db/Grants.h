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
// the schema; and remembers it as granted, in the schema's default privileges for the role that
// runs this: a table or sequence that role makes there later gives it the same. In one
// transaction. Refuses (DbError, a plain sentence) on SQLite, for a role that does not exist,
// for the role that runs this (it owns what it creates), for a superuser and for the database's
// owner: each may do everything anyway.
void grantDataRights(Database& database, const QString& role);

// The roles granted data rights so far (those the schema's default privileges give the rows of
// new tables). Empty on SQLite.
QStringList grantedRoles(Database& database);

// Run by schema::createOrUpgrade once it has made the tables `added`: gives the roles granted
// data rights the same rights on those tables and their sequences, and nothing on what existed,
// so every role keeps on the older tables the rights its administrator left it. A database whose
// roles were granted before they were remembered remembers those that may write rows. Returns
// a sentence for each role whose rights it changed. Nothing on SQLite.
QStringList renewGrants(Database& database, const QStringList& added);

} // namespace db::grants
