-- The stand-in server's own tables: key counters and attachment contents. Created with every
-- database and safe to run again on an existing one.

-- Last key reserved per table and key column ("TABLE" or "TABLE;master key" for scoped counters).
CREATE TABLE IF NOT EXISTS TINCREMENTO (
    NOME_TABELA VARCHAR(100) NOT NULL,
    NOME_CAMPO  VARCHAR(100) NOT NULL,
    ULTIMO      INTEGER NOT NULL,
    PRIMARY KEY (NOME_TABELA, NOME_CAMPO)
);

-- Attachment files by attachment table and 32-hex identifier (upper case).
CREATE TABLE IF NOT EXISTS TANEXO_CONTEUDO (
    NOME_TABELA  VARCHAR(100) NOT NULL,
    GUID         CHAR(32) NOT NULL,
    NOME_ARQUIVO NVARCHAR(1500) NOT NULL,
    TAMANHO      INTEGER NOT NULL,
    CONTEUDO     BLOB,
    PRIMARY KEY (NOME_TABELA, GUID)
);
