-- A library of schema version 3 as an earlier build wrote it: two site-icon records, full-text rows that
-- share their item's rowid, and the prefix index of one to four letters, without the column of runs
-- written without spaces.
-- It holds four items (a pinned text, a code snippet, a link, a pinned image with recognised text) and
-- a collection "Work" with the text and the link.
BEGIN TRANSACTION;
CREATE TABLE items (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  created_at REAL NOT NULL,
  updated_at REAL NOT NULL,
  last_accessed_at REAL,
  title TEXT,
  text TEXT,
  ocr_text TEXT,
  source_app TEXT,
  source_bundle_id TEXT,
  source_url TEXT,
  source_domain TEXT,
  source_title TEXT,
  blob_path TEXT,
  thumb_path TEXT,
  file_name TEXT,
  uti TEXT,
  byte_size INTEGER,
  is_saved INTEGER NOT NULL DEFAULT 0,
  content_hash TEXT,
  enrichment INTEGER NOT NULL DEFAULT 0,
  metadata_json TEXT
);
INSERT INTO items VALUES('0A6F3C1E-7B2D-4E58-9C41-1D2E3F405A61','text',1700000010.5,1700000011.0,1700000050.25,NULL,'alpha words',NULL,'Editor','org.example.Editor',NULL,NULL,'notes.txt - Editor',NULL,NULL,NULL,'public.utf8-plain-text',11,1,'a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1',0,'{}');
INSERT INTO items VALUES('1B7A4D2F-8C3E-4F69-AD52-2E3F40516B72','code',1700000020.0,1700000020.0,NULL,NULL,'beta code();',NULL,'Terminal','org.example.Terminal',NULL,NULL,NULL,NULL,NULL,NULL,'public.utf8-plain-text',12,0,'b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2',0,'{"language":"swift"}');
INSERT INTO items VALUES('2C8B5E3A-9D4F-4A7A-BE63-3F4051627C83','link',1700000030.0,1700000031.0,NULL,'Quarterly figures','https://example.org/page',NULL,'Browser','org.example.Browser','https://example.org/page','example.org','Quarterly figures - Example',NULL,NULL,NULL,'public.url',24,0,'c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3',4,NULL);
INSERT INTO items VALUES('3D9C6F4B-AE5A-4B8B-8F74-405162738D94','image',1700000040.0,1700000042.0,NULL,NULL,NULL,'receipt total','Viewer','org.example.Viewer',NULL,NULL,NULL,'Blobs/3d/3D9C6F4B.png','Thumbnails/3d/3D9C6F4B.jpg',NULL,'public.png',2048,1,'d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4',3,NULL);
CREATE INDEX idx_items_created ON items(created_at DESC);
CREATE INDEX idx_items_saved ON items(is_saved, created_at DESC);
CREATE INDEX idx_items_hash ON items(content_hash, created_at DESC);
CREATE INDEX idx_items_kind ON items(kind, created_at DESC);
CREATE VIRTUAL TABLE items_fts USING fts5(
  item_id UNINDEXED,
  title,
  body,
  ocr,
  url,
  app,
  tokenize = 'unicode61 remove_diacritics 2',
  prefix = '1 2 3 4'
);
INSERT INTO items_fts(rowid,item_id,title,body,ocr,url,app) VALUES(1,'0A6F3C1E-7B2D-4E58-9C41-1D2E3F405A61','alpha words','alpha words',NULL,'','Editor Text');
INSERT INTO items_fts(rowid,item_id,title,body,ocr,url,app) VALUES(2,'1B7A4D2F-8C3E-4F69-AD52-2E3F40516B72','beta code();','beta code();',NULL,'','Terminal Code');
INSERT INTO items_fts(rowid,item_id,title,body,ocr,url,app) VALUES(3,'2C8B5E3A-9D4F-4A7A-BE63-3F4051627C83','Quarterly figures','https://example.org/page',NULL,'https://example.org/page example.org','Browser Link');
INSERT INTO items_fts(rowid,item_id,title,body,ocr,url,app) VALUES(4,'3D9C6F4B-AE5A-4B8B-8F74-405162738D94','Image from Viewer',NULL,'receipt total','','Viewer Image');
CREATE TABLE collections (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  created_at REAL NOT NULL
);
INSERT INTO collections VALUES('9E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B','Work',1700000001.0);
CREATE TABLE collection_items (
  collection_id TEXT NOT NULL REFERENCES collections(id) ON DELETE CASCADE,
  item_id TEXT NOT NULL REFERENCES items(id) ON DELETE CASCADE,
  added_at REAL NOT NULL,
  PRIMARY KEY (collection_id, item_id)
);
INSERT INTO collection_items VALUES('9E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B','0A6F3C1E-7B2D-4E58-9C41-1D2E3F405A61',1700000012.0);
INSERT INTO collection_items VALUES('9E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B','2C8B5E3A-9D4F-4A7A-BE63-3F4051627C83',1700000032.0);
CREATE TABLE favicons (host TEXT PRIMARY KEY, path TEXT, attempted_at REAL NOT NULL);
INSERT INTO favicons VALUES('example.org','Favicons/example.org.png',1700000035.0);
INSERT INTO favicons VALUES('example.net',NULL,1700000036.0);
PRAGMA user_version=3;
COMMIT;
