CREATE TABLE resstatistics (name TEXT PRIMARY KEY NOT NULL, value1 TEXT, value2 TEXT);
