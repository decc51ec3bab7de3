// The tables of users.h, written once for both engines: TEXT is the type
// of their texts (TEXT in SQLite, bytea in PostgreSQL), INT of their
// figures.  Sessions and failures are found by their key alone.
#pragma once

#define PD_USERS_TABLES(TEXT, INT)                                                     \
  "CREATE TABLE users ("                                                               \
  " name " TEXT " PRIMARY KEY, password_hash " TEXT " NOT NULL, created " TEXT " NOT NULL);" \
  "CREATE TABLE web_sessions ("                                                        \
  " token_hash " TEXT " PRIMARY KEY,"                                                  \
  " user_name " TEXT " NOT NULL REFERENCES users(name) ON DELETE CASCADE,"             \
  " created " INT " NOT NULL, last_used " INT " NOT NULL);"                            \
  "CREATE TABLE login_failures ("                                                      \
  " who " TEXT " PRIMARY KEY, failures " INT " NOT NULL, last_failed " INT " NOT NULL);"
