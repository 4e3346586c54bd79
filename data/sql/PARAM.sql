CREATE TABLE sysparam (name TEXT, value TEXT);
CREATE TABLE cameraparam (name TEXT PRIMARY KEY NOT NULL, value TEXT);
