-- The stand-in server's own tables: key counters, attachment contents and the marks of secret
-- columns. Run on every database the server opens, so they exist also where the business schema
-- was created without them.

-- Key reservations of GetIncremento: one counter per "TABLE[;scope]" and key column.
CREATE TABLE IF NOT EXISTS TINCREMENTO (
  TABELA VARCHAR(100) NOT NULL COLLATE UNICASE,
  CAMPO VARCHAR(50) NOT NULL COLLATE UNICASE,
  ULTIMO BIGINT NOT NULL,
  PRIMARY KEY (TABELA, CAMPO)
);

-- Attachment files, by the table name the client sends and the 32-hex identifier it makes.
CREATE TABLE IF NOT EXISTS TANEXO_ARQUIVO (
  NOME_TABELA VARCHAR(50) NOT NULL COLLATE UNICASE,
  GUID_ARQUIVO CHAR(32) NOT NULL COLLATE UNICASE,
  NOME_ARQUIVO NVARCHAR(1500) COLLATE UNICASE,
  ARQUIVO BLOB,
  DT_CRIACAO DATETIME,
  PRIMARY KEY (NOME_TABELA, GUID_ARQUIVO)
);

-- Secret columns: every password, key and token column of the schema. Providers read them as
-- null unless they reveal one, and no method reads them. A table added later lists its own here.
CREATE TABLE IF NOT EXISTS TZM_COLUNA_SECRETA (
  TABELA VARCHAR(50) NOT NULL COLLATE UNICASE,
  COLUNA VARCHAR(50) NOT NULL COLLATE UNICASE,
  PRIMARY KEY (TABELA, COLUNA)
);
INSERT OR IGNORE INTO TZM_COLUNA_SECRETA (TABELA, COLUNA) VALUES
  ('CSENHA', 'SENHA'),
  ('CSENHA', 'CHAVE_API'),
  ('CSENHA', 'CHAVE_BRENTAMOBILE'),
  ('CSENHA', 'POP_SENHA'),
  ('CSENHA', 'SMTP_SENHA'),
  ('TFUNCION', 'SENHA'),
  ('TOS', 'CHAVE_FOLLOWUP');

-- Tasks finished from the production dashboard: who, when, on which machine, from where.
CREATE TABLE IF NOT EXISTS TZM_HISTORICO_DASHBOARD (
  CODIGO INTEGER PRIMARY KEY AUTOINCREMENT,
  DATA_HORA DATETIME NOT NULL,
  COD_USUARIO INTEGER NOT NULL,
  USUARIO VARCHAR(50) COLLATE UNICASE,
  COD_MAQUINA INTEGER,
  COD_PROCESSO INTEGER NOT NULL,
  ORIGEM VARCHAR(100) COLLATE UNICASE
);

-- Server services asked for (TSMConfiguracao.ExecutarServico); the stand-in runs none of them.
CREATE TABLE IF NOT EXISTS TZM_SERVICO_EXECUTADO (
  CODIGO INTEGER PRIMARY KEY AUTOINCREMENT,
  DATA_HORA DATETIME NOT NULL,
  COD_USUARIO INTEGER NOT NULL,
  TIPO VARCHAR(100) COLLATE UNICASE,
  ACAO VARCHAR(100) COLLATE UNICASE
);
