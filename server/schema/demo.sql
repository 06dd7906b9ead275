-- Demo data: a small job shop worth opening. Names of people and companies are invented.
-- Dates are relative to the day the script runs (SQLite date functions, local time), stored as
-- the ISO texts the schema expects. Runs after schema.sql and seed.sql.

UPDATE TEMPRESA SET NOME = 'USINAGEM DEMONSTRAÇÃO', RAZAO_SOCIAL = 'USINAGEM DEMONSTRAÇÃO LTDA',
       ENDERECO = 'RUA DAS OFICINAS', NUMERO = '100', BAIRRO = 'DISTRITO INDUSTRIAL', CIDADE = 'CAMPINAS',
       ESTADO = 'SP', CGC = '00.000.000/0001-00', IE = 'ISENTO'
 WHERE CODIGO = 1;

UPDATE TCFG_SER SET CAMPO_ADICIONAL1 = 'PEDIDO DO CLIENTE', TIPO_CAMPO_ADICIONAL1 = 0,
       CAMPO_ADICIONAL2 = 'ACABAMENTO', TIPO_CAMPO_ADICIONAL2 = 1,
       CAMPO_ADICIONAL2_LISTA = 'POLIDO' || char(10) || 'ESCOVADO' || char(10) || 'BRUTO',
       CAMPO_ADC_REFERENCIA1 = 'LOTE', TP_CAMPO_ADC_REFERENCIA1 = 0, TP_CAMPO_ADC_REQUISITADO1 = 3
 WHERE COD_EMPRESA = 1;

-- partners: customers 2-5, suppliers 6-8
INSERT INTO TCLIENTE (COD_EMPRESA, CODIGO, NOME, RAZAO_SOCIAL, RG_CGC, CONTATO, DDD, TELEFONE1, E_MAIL,
                      PARCEIRO_CLIENTE, PARCEIRO_FORNECEDOR, INATIVO, ENDERECO, NUMERO_IMOVEL, BAIRRO, CEP,
                      COD_PAIS, PAIS, COD_UF, UF, COD_MUNI, CIDADE) VALUES
  (1, 2, 'AGRÍCOLA HORIZONTE VERDE', 'AGRÍCOLA HORIZONTE VERDE S.A.', '11.111.111/0001-11', 'COMPRAS', '19', '3000-0001', 'compras@horizonte.example', 1, 0, 0, 'AVENIDA PRINCIPAL', '1500', 'CENTRO', '13000-000', '1058', 'BRASIL', 35, 'SP', '3509502', 'CAMPINAS'),
  (1, 3, 'MÁQUINAS TRIÂNGULO', 'MÁQUINAS TRIÂNGULO LTDA', '22.222.222/0001-22', 'ENGENHARIA', '34', '3000-0002', 'eng@triangulo.example', 1, 0, 0, 'RUA DOIS', '20', 'INDUSTRIAL', '38400-000', '1058', 'BRASIL', 31, 'MG', '3170206', 'UBERLÂNDIA'),
  (1, 4, 'EMBALAGENS CORDILHEIRA', 'EMBALAGENS CORDILHEIRA LTDA', '33.333.333/0001-33', 'MANUTENÇÃO', '41', '3000-0003', 'manut@cordilheira.example', 1, 0, 0, 'RUA TRÊS', '300', 'CIC', '81000-000', '1058', 'BRASIL', 41, 'PR', '4106902', 'CURITIBA'),
  (1, 5, 'AÇÃO HIDRÁULICA', 'AÇÃO HIDRÁULICA EIRELI', '44.444.444/0001-44', 'DIRETORIA', '47', '3000-0004', 'contato@acao.example', 1, 1, 0, 'RUA QUATRO', '44', 'CENTRO', '89200-000', '1058', 'BRASIL', 42, 'SC', '4209102', 'JOINVILLE'),
  (1, 6, 'GALVANOPLASTIA ESTRELA', 'GALVANOPLASTIA ESTRELA LTDA', '55.555.555/0001-55', 'COMERCIAL', '19', '3000-0005', 'vendas@estrela.example', 0, 1, 0, 'RUA CINCO', '5', 'JARDIM', '13100-000', '1058', 'BRASIL', 35, 'SP', '3509502', 'CAMPINAS'),
  (1, 7, 'TRATAMENTO TÉRMICO FÊNIX', 'TRATAMENTO TÉRMICO FÊNIX LTDA', '66.666.666/0001-66', 'COMERCIAL', '11', '3000-0006', 'fenix@fenix.example', 0, 1, 0, 'RUA SEIS', '66', 'VILA', '06000-000', '1058', 'BRASIL', 35, 'SP', '3550308', 'SÃO PAULO'),
  (1, 8, 'PINTURA ARCO-ÍRIS', 'PINTURA ARCO-ÍRIS ME', '77.777.777/0001-77', 'ATENDIMENTO', '19', '3000-0007', 'arco@arco.example', 0, 1, 1, 'RUA SETE', '7', 'CENTRO', '13200-000', '1058', 'BRASIL', 35, 'SP', '3509502', 'CAMPINAS');

INSERT INTO TMUNICIPIOS (CODIGO_MUNICIPIO, UF, MUNICIPIO) VALUES
  ('3509502', 'SP', 'CAMPINAS'), ('3550308', 'SP', 'SÃO PAULO'), ('3170206', 'MG', 'UBERLÂNDIA'),
  ('4106902', 'PR', 'CURITIBA'), ('4209102', 'SC', 'JOINVILLE');

-- resource groups 4-8, stop reasons 9-10
INSERT INTO TTP_MAQU (COD_EMPRESA, CODIGO, TIPO, INATIVO, MOTIVO_PARADA, SERVICO_TERCEIRO,
                      DDO_GERAR_FATO_RELEVANTE, DDO_APONTAMENTO_POR_PECA) VALUES
  (1, 4, 'TORNEAMENTO', 0, 0, 0, 1, 1),
  (1, 5, 'FRESAMENTO', 0, 0, 0, 1, 1),
  (1, 6, 'SOLDA', 0, 0, 0, 1, 1),
  (1, 7, 'MONTAGEM', 0, 0, 0, 1, 1),
  (1, 8, 'INSPEÇÃO', 0, 0, 0, 1, 1),
  (1, 9, 'MANUTENÇÃO CORRETIVA', 0, 1, 0, 0, 0),
  (1, 10, 'FALTA DE MATERIAL', 0, 1, 0, 0, 0);

-- shifts: 1 and 2 for machines, 3 for employees
INSERT INTO TTURNOMQ (COD_EMPRESA, CODIGO, DESCRICAO, CONTROLETURNO) VALUES
  (1, 1, 'TURNO COMERCIAL', 1), (1, 2, 'DOIS TURNOS', 1), (1, 3, 'ADMINISTRATIVO', 2), (1, 4, 'NOITE', 2);

INSERT INTO TTURNOMQDET (COD_EMPRESA, COD_TURNOMQ, CODIGO, DIA_SEMANA, INICIO, FIM, DESCRICAO)
WITH RECURSIVE dia(n) AS (SELECT 2 UNION ALL SELECT n + 1 FROM dia WHERE n < 6)
SELECT 1, t.turno, t.base + (dia.n - 2) * 2 + t.parte, dia.n, t.inicio, t.fim, t.descricao
  FROM dia, (SELECT 1 AS turno, 0 AS base, 1 AS parte, '07:00:00' AS inicio, '12:00:00' AS fim, 'MANHÃ' AS descricao
             UNION ALL SELECT 1, 0, 2, '13:00:00', '17:00:00', 'TARDE'
             UNION ALL SELECT 2, 10, 1, '06:00:00', '14:00:00', 'PRIMEIRO TURNO'
             UNION ALL SELECT 2, 10, 2, '14:00:00', '22:00:00', 'SEGUNDO TURNO'
             UNION ALL SELECT 3, 20, 1, '08:00:00', '12:00:00', 'MANHÃ'
             UNION ALL SELECT 3, 20, 2, '13:00:00', '18:00:00', 'TARDE') AS t;

INSERT INTO TDIAS_EXCECAO (COD_EMPRESA, CODIGO, DESCRICAO, OBS, COD_TURNOMQ, TIPO_EXCECAO, INATIVO, DT_CRIACAO, DT_ALTERACAO) VALUES
  (1, 1, 'FERIADOS', 'Dias sem produção.', 1, 0, 0, datetime(zm_getdate(), '-60 days'), datetime(zm_getdate(), '-60 days')),
  (1, 2, 'SÁBADOS EXTRAS', 'Sábados trabalhados para recuperar atrasos.', 2, 1, 0, datetime(zm_getdate(), '-30 days'), datetime(zm_getdate(), '-2 days'));

INSERT INTO TDIAS_EXCECAODET (COD_EMPRESA, COD_DIAS_EXCECAO, CODIGO, DT_INICIO, DT_FIM, DESCRICAO, DT_CRIACAO, DT_ALTERACAO) VALUES
  (1, 1, 1, date(zm_getdate(), '+12 days') || ' 00:00:00', date(zm_getdate(), '+12 days') || ' 23:59:59', 'FERIADO MUNICIPAL', datetime(zm_getdate(), '-60 days'), NULL),
  (1, 1, 2, date(zm_getdate(), '+40 days') || ' 00:00:00', date(zm_getdate(), '+41 days') || ' 23:59:59', 'RECESSO', datetime(zm_getdate(), '-60 days'), NULL),
  (1, 2, 1, date(zm_getdate(), 'weekday 6') || ' 07:00:00', date(zm_getdate(), 'weekday 6') || ' 12:00:00', 'SÁBADO DE RECUPERAÇÃO', datetime(zm_getdate(), '-30 days'), NULL);

INSERT INTO TSENSOR (CODIGO, COD_EMPRESA, IDZARVIK, ULTIMO_REG_OPERACAO) VALUES
  (1, 1, 'SN-0001', 'mstWorking'), (2, 1, 'SN-0002', 'mstStop'), (3, 1, 'SN-0003', 'dsErro'),
  (4, 1, 'SN-0004', NULL), (5, 1, 'SN-0005', NULL);

-- a country besides Brazil: its partners live in the state "abroad"
INSERT INTO TPAISES (CODIGO, NOME) VALUES ('0639', 'ARGENTINA');

INSERT INTO TMAQUINA (COD_EMPRESA, CODIGO, NOME, COD_TP_MAQUINA, TIPO_MAQUINA, INATIVO, SENSORIZADA, IDZARVIK_SENSOR,
                      COD_SENSOR, NAO_FECHAR_TODOS_APONTAME, ANO_FABRICACAO, DT_ULTIMA_MANUTENCAO, COD_TURNO_MAQ,
                      DESC_TURNO_MAQ, MAQ_DESASSISTIDA, TEMPO_NAO_CONTA_PARADA, TEMPO_MINIMO_PERG_PARADA,
                      DDO_AGUARDAR_OP_ANTERIOR, DDO_CONSID_DEPEND_ORDENS, DDO_CONSID_INI_MAIS_CEDO,
                      DDO_GERAR_FATO_RELEVANTE, LUMBRA_LIMITE_OP_DISPONI, EXECUTA_VARIOS_SERVICOS, INFORMAR_TP_SERVICO) VALUES
  (1, 1, 'TORNO CNC 01', 4, 'TORNEAMENTO', 0, 1, 'SN-0001', 1, 0, '2015', date(zm_getdate(), '-90 days'), 2, 'DOIS TURNOS', 0, '00:05:00', '00:10:00', 1, 1, 1, 1, 10, 0, 0),
  (1, 2, 'TORNO CNC 02', 4, 'TORNEAMENTO', 0, 0, NULL, NULL, 0, '2018', date(zm_getdate(), '-30 days'), 2, 'DOIS TURNOS', 0, '00:05:00', '00:10:00', 1, 1, 1, 1, 10, 0, 0),
  (1, 3, 'CENTRO DE USINAGEM 01', 5, 'FRESAMENTO', 0, 1, 'SN-0002', 2, 0, '2020', date(zm_getdate(), '-15 days'), 2, 'DOIS TURNOS', 0, '00:05:00', '00:10:00', 1, 1, 1, 1, 10, 0, 0),
  (1, 4, 'FRESADORA CONVENCIONAL', 5, 'FRESAMENTO', 0, 0, NULL, NULL, 0, '1998', NULL, 1, 'TURNO COMERCIAL', 0, NULL, NULL, 1, 1, 1, 1, 10, 0, 0),
  (1, 5, 'SOLDA MIG 01', 6, 'SOLDA', 0, 0, NULL, NULL, 0, '2012', NULL, 1, 'TURNO COMERCIAL', 0, NULL, NULL, 1, 1, 1, 1, 10, 0, 0),
  (1, 6, 'BANCADA DE MONTAGEM', 7, 'MONTAGEM', 0, 0, NULL, NULL, 0, NULL, NULL, 1, 'TURNO COMERCIAL', 0, NULL, NULL, 1, 1, 1, 1, 10, 1, 0),
  (1, 7, 'MESA DE INSPEÇÃO', 8, 'INSPEÇÃO', 0, 0, NULL, NULL, 0, NULL, NULL, 1, 'TURNO COMERCIAL', 0, NULL, NULL, 1, 1, 1, 1, 10, 0, 0),
  (1, 8, 'TORNO ANTIGO', 4, 'TORNEAMENTO', 1, 0, NULL, NULL, 0, '1985', NULL, 1, 'TURNO COMERCIAL', 0, NULL, NULL, 1, 1, 1, 1, 10, 0, 0);

INSERT INTO TMAQUINA_TS_ALTERNATIVO (COD_EMPRESA, COD_MAQUINA, COD_TP_SERVICO) VALUES (1, 3, 4), (1, 6, 8);

-- the holiday of the first exception-day set has been used in an OEE calculation
INSERT INTO TOEE_USO_DIA_EXC (COD_DIAS_EXCECAO, COD_LINHA) VALUES (1, 1);

INSERT INTO TDEPARTAMENTO (COD_EMPRESA, CODIGO, NOME) VALUES
  (1, 1, 'PRODUÇÃO'), (1, 2, 'ENGENHARIA'), (1, 3, 'QUALIDADE');

INSERT INTO CSENHA (COD_EMPRESA, CODIGO, NOME, NOME_COMPLETO, EMAIL, INATIVO, SUPER_USUARIO, ACESSO_ZARVIK_MELVANE,
                    DEPARTAMENTO, COD_DEPARTAMENTO, SENHA, TROCA_SENHA_LOGIN, MAC) VALUES
  (1, 2, 'PCP', 'PLANEJAMENTO E CONTROLE', 'pcp@demo.example', 0, 0, 1, 'PRODUÇÃO', 1, NULL, 1, NULL);

INSERT INTO TFUNCION (COD_EMPRESA, CODIGO, INATIVO, NOME, INDENTIFICACAO, APELIDO, CARGO, COD_TURNO, DESC_TURNO_FUNC,
                      SUPERVISOR, FUNCIONARIO_PRODUCAO, PARADA1_INI, PARADA1_FIM) VALUES
  (1, 1, 0, 'OPERADOR ALFA', '0001', 'ALFA', 'TORNEIRO', 3, 'ADMINISTRATIVO', 0, 1, '12:00:00', '13:00:00'),
  (1, 2, 0, 'OPERADORA BETA', '0002', 'BETA', 'FRESADORA', 3, 'ADMINISTRATIVO', 0, 1, '12:00:00', '13:00:00'),
  (1, 3, 0, 'SUPERVISOR GAMA', '0003', 'GAMA', 'SUPERVISOR DE PRODUÇÃO', 3, 'ADMINISTRATIVO', 1, 1, '12:00:00', '13:00:00'),
  (1, 4, 0, 'INSPETORA DELTA', '0004', 'DELTA', 'INSPETORA DE QUALIDADE', 3, 'ADMINISTRATIVO', 0, 1, '12:00:00', '13:00:00'),
  (1, 5, 1, 'SOLDADOR ÉPSILON', '0005', 'ÉPSILON', 'SOLDADOR', 3, 'ADMINISTRATIVO', 0, 1, NULL, NULL);

INSERT INTO TFAMGRP (COD_EMPRESA, COD_FAMILIA, CODIGO, NOME, ABREVIACAO, USAR_MONTA_DESC) VALUES
  (1, 1, 1, 'EIXOS', 'EIX', 0), (1, 1, 2, 'FLANGES', 'FLG', 0), (1, 1, 3, 'SUPORTES', 'SUP', 0);

INSERT INTO TGRUPO_REFERENCIA (COD_EMPRESA, CODIGO, NOME) VALUES (1, 1, 'MATERIAIS'), (1, 2, 'TRATAMENTOS');
INSERT INTO TREFERENCIA (COD_EMPRESA, CODIGO, COD_GRUPO_REFERENCIA, NOME) VALUES
  (1, 1, 1, 'AÇO 1045'), (1, 2, 1, 'AÇO INOX 304'), (1, 3, 1, 'ALUMÍNIO 6061'),
  (1, 4, 2, 'ZINCADO'), (1, 5, 2, 'TEMPERADO');

INSERT INTO TNAO_CONFORMIDADE (COD_EMPRESA, CODIGO, NOME) VALUES
  (1, 1, 'DIMENSIONAL FORA DA TOLERÂNCIA'), (1, 2, 'ACABAMENTO SUPERFICIAL'), (1, 3, 'MATERIAL TROCADO');
INSERT INTO TNAO_CONFORMIDADEDET (COD_EMPRESA, CODIGO, COD_NAO_CONFORMIDADE, NOME) VALUES
  (1, 1, 1, 'DIÂMETRO ACIMA'), (1, 2, 1, 'DIÂMETRO ABAIXO'), (1, 3, 2, 'RISCOS');

INSERT INTO TSUB_GRUPO_SERV_TER (COD_EMPRESA, CODIGO, DESCRICAO, COD_GRUPO_SERV_TER, FORNECEDOR_PADRAO,
                                 COD_FORNECEDOR_PADRAO, TEMPO_TAKT, DESVIO_PADRAO) VALUES
  (1, 1, 'ZINCAGEM', 1, 'GALVANOPLASTIA ESTRELA', 6, 48, 6),
  (1, 2, 'TÊMPERA', 1, 'TRATAMENTO TÉRMICO FÊNIX', 7, 72, 12),
  (1, 3, 'PINTURA', 1, 'PINTURA ARCO-ÍRIS', 8, 24, 4);

-- services: 100 is the structure template; 101-108 cover every status
INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, CLIENTE, QTDE, DT_PREVISTA, DT_ENTRADA, COD_STATUS,
                 STATUS_SERVICO, PRIORIDADE, APROVADO, CONCLUIDO, CANCELADO, DT_APROVACAO, DT_CONCLUSAO,
                 DT_CANCELAMENTO, MOTIVO_CANCELAMENTO, NAO_ENVIAR_PARA_PREACTOR, INCLUIR_SERV_ESTATIST_DDO,
                 COD_CONTROLE_ESTRUTURA, N_DESENHO, COD_PECAS, CAMPO_ADICIONAL1, CAMPO_ADICIONAL2, OBS) VALUES
  (1, 100, '100', 'ESTRUTURA PADRÃO EIXO', 1, 'EMPRESA', 1, datetime(zm_getdate(), '+30 days'), datetime(zm_getdate(), '-120 days'), 1, 'EM ABERTO', 5, 0, 0, 0, NULL, NULL, NULL, NULL, 1, 0, 0, 'DES-EIXO', 'EIXO-PAD', NULL, NULL, 'Serviço modelo para a estrutura de eixos.'),
  (1, 101, '101', 'EIXO DE TRANSMISSÃO', 2, 'AGRÍCOLA HORIZONTE VERDE', 10, datetime(zm_getdate(), '+20 days'), datetime(zm_getdate(), '-3 days'), 1, 'EM ABERTO', 5, 0, 0, 0, NULL, NULL, NULL, NULL, 0, 1, 0, 'DES-101', 'EX-101', 'PC-5501', 'POLIDO', NULL),
  (1, 102, '102', 'FLANGE DE ACOPLAMENTO', 3, 'MÁQUINAS TRIÂNGULO', 25, datetime(zm_getdate(), '+10 days'), datetime(zm_getdate(), '-10 days'), 2, 'APROVADO', 3, 1, 0, 0, datetime(zm_getdate(), '-8 days'), NULL, NULL, NULL, 0, 1, 0, 'DES-102', 'FL-102', 'PC-7720', 'BRUTO', NULL),
  (1, 103, '103', 'SUPORTE SOLDADO DA ESTEIRA', 4, 'EMBALAGENS CORDILHEIRA', 4, datetime(zm_getdate(), '+5 days'), datetime(zm_getdate(), '-20 days'), 3, 'EM PRODUCAO', 2, 1, 0, 0, datetime(zm_getdate(), '-18 days'), NULL, NULL, NULL, 0, 1, 0, 'DES-103', 'SP-103', 'PC-0091', 'ESCOVADO', 'Cliente pediu prioridade.'),
  (1, 104, '104', 'CILINDRO HIDRÁULICO', 5, 'AÇÃO HIDRÁULICA', 2, datetime(zm_getdate(), '-2 days'), datetime(zm_getdate(), '-30 days'), 3, 'EM PRODUCAO', 1, 1, 0, 0, datetime(zm_getdate(), '-28 days'), NULL, NULL, NULL, 0, 1, 0, 'DES-104', 'CH-104', NULL, NULL, NULL),
  (1, 105, '105', 'BUCHA DE BRONZE', 2, 'AGRÍCOLA HORIZONTE VERDE', 50, datetime(zm_getdate(), '-5 days'), datetime(zm_getdate(), '-40 days'), 4, 'CONCLUÍDO', 5, 1, 1, 0, datetime(zm_getdate(), '-38 days'), datetime(zm_getdate(), '-6 days'), NULL, NULL, 0, 1, 0, 'DES-105', 'BB-105', NULL, NULL, NULL),
  (1, 106, '106', 'PINO GUIA', 3, 'MÁQUINAS TRIÂNGULO', 100, datetime(zm_getdate(), '+15 days'), datetime(zm_getdate(), '-15 days'), 5, 'CANCELADO', 5, 0, 0, 1, NULL, NULL, datetime(zm_getdate(), '-12 days'), 'Projeto do cliente suspenso.', 0, 1, 0, 'DES-106', 'PG-106', NULL, NULL, NULL),
  (1, 107, '107', 'ENGRENAGEM DE REPOSIÇÃO', 4, 'EMBALAGENS CORDILHEIRA', 1, datetime(zm_getdate(), '+25 days'), datetime(zm_getdate(), '-1 days'), 1, 'EM ABERTO', 4, 0, 0, 0, NULL, NULL, NULL, NULL, 0, 1, 0, 'DES-107', 'EN-107', NULL, NULL, NULL),
  (1, 108, '108', 'CARCAÇA USINADA', 5, 'AÇÃO HIDRÁULICA', 8, datetime(zm_getdate(), '+8 days'), datetime(zm_getdate(), '-12 days'), 3, 'EM PRODUCAO', 3, 1, 0, 0, datetime(zm_getdate(), '-11 days'), NULL, NULL, NULL, 0, 1, 0, 'DES-108', 'CA-108', NULL, NULL, NULL);

INSERT INTO TPRODUTO (COD_EMPRESA, CODIGO, NOME, CODIGO_INTERNO, REFERENCIA, COD_GRUPO, GRUPO, FAMILIA,
                      N_OS_ESTRUTURA, OS_ESTRUTURA, OBS) VALUES
  (1, 1, 'EIXO DE TRANSMISSÃO 40MM', 'EX-040', 'AÇO 1045', 1, 'EIXOS', 'GERAL', '100', 'ESTRUTURA PADRÃO EIXO', NULL),
  (1, 2, 'FLANGE 6 FUROS', 'FL-006', 'AÇO 1045', 2, 'FLANGES', 'GERAL', NULL, NULL, NULL),
  (1, 3, 'SUPORTE EM L', 'SP-00L', 'AÇO INOX 304', 3, 'SUPORTES', 'GERAL', NULL, NULL, 'Produto soldado.');

-- orders (COD_OS_COMPLETO = N_OS/CODIGO with three digits)
INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO, QTDE_UN, QTDE_PECAS, N_DESENHO,
                     POSICAO_DESENHO, REVISAO_DESENHO, DT_PREVISTA, TOTAL_HRS_PREVISTAS, PRJ_ID, PRJ_LABELCOLOR,
                     PRJ_TASKINDEXFIELD, COD_PECAS, CONCLUIDO) VALUES
  (1, 100, 1, '100/001', 'EIXO USINADO', 1, 1, 'DES-EIXO', '1', 'A', datetime(zm_getdate(), '+30 days'), 3, 'A0000000000000000000000000000100', 65280, 0, 'EIXO-PAD', 0),
  (1, 101, 1, '101/001', 'EIXO', 1, 10, 'DES-101', '1', 'A', datetime(zm_getdate(), '+18 days'), 12, 'A0000000000000000000000000000101', 65280, 0, 'EX-101', 0),
  (1, 102, 1, '102/001', 'FLANGE', 1, 25, 'DES-102', '1', 'B', datetime(zm_getdate(), '+9 days'), 20, 'A0000000000000000000000000000102', 65280, 0, 'FL-102', 0),
  (1, 103, 1, '103/001', 'BASE DO SUPORTE', 1, 4, 'DES-103', '1', 'A', datetime(zm_getdate(), '+3 days'), 8, 'A0000000000000000000000000001031', 65280, 0, 'SP-103', 0),
  (1, 103, 2, '103/002', 'MONTAGEM DO SUPORTE', 1, 4, 'DES-103', '2', 'A', datetime(zm_getdate(), '+5 days'), 6, 'A0000000000000000000000000001032', 65280, 1, 'SP-103', 0),
  (1, 104, 1, '104/001', 'CAMISA DO CILINDRO', 1, 2, 'DES-104', '1', 'C', datetime(zm_getdate(), '-3 days'), 10, 'A0000000000000000000000000000104', 65280, 0, 'CH-104', 0),
  (1, 105, 1, '105/001', 'BUCHA', 1, 50, 'DES-105', '1', 'A', datetime(zm_getdate(), '-6 days'), 15, 'A0000000000000000000000000000105', 65280, 0, 'BB-105', 1),
  (1, 106, 1, '106/001', 'PINO', 1, 100, 'DES-106', '1', 'A', datetime(zm_getdate(), '+15 days'), 5, 'A0000000000000000000000000000106', 65280, 0, 'PG-106', 0),
  (1, 107, 1, '107/001', 'ENGRENAGEM', 1, 1, 'DES-107', '1', 'A', datetime(zm_getdate(), '+25 days'), 4, 'A0000000000000000000000000000107', 65280, 0, 'EN-107', 0),
  (1, 108, 1, '108/001', 'CARCAÇA', 1, 8, 'DES-108', '1', 'D', datetime(zm_getdate(), '+8 days'), 16, 'A0000000000000000000000000000108', 65280, 0, 'CA-108', 0);

-- processes; CODIGO = AUT_; group 1 (outsourced) processes carry their request in COD_SERV_TERCEIRO
INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_OS_COMPLETO, AUT_, CODIGO, SEQ, TAREFA_TITULO,
                      COD_TP_SERVICO, TIPOSERVICO, COD_MAQUINA, MAQUINA, TRAVAR_MAQUINA, MAQ_TRAVADA_PELO_DDO,
                      TEMPO_SETUP, TEMPO_SETUP_TIME, HR_ESTIMADAS_UNI, HR_ESTIMADAS, TOTAL_HRS, TOTAL_HRS_TIME,
                      ESTIMATIVA_TIME_UNI, ESTIMATIVA_TIME, TRAVAR_HR_TOTAL, FINALIZADO, DT_FINALIZACAO,
                      HR_FINALIZACAO, DT_INCIO_PREVISTO, DT_TERMINO_PREVISTO, HS_REALIZADAS, HS_REALIZADAS_TIME,
                      COD_SERV_TERCEIRO, TP_SERVICO_COMO_SER_TER, NAO_APONTAR_COLETOR, DT_ENVIO_SERV_TER,
                      COD_FUNCIONARIO, NAO_ENVIAR_PLANEJAMENTO, OBS) VALUES
  (1, 100, 1, '100/001', 1, 1, 10, 'TORNEAR', 4, 'TORNEAMENTO', NULL, NULL, 0, 0, '1899-12-30 00:30:00', '1899-12-30 00:30:00', 2, 2, 2.5, '02:30:00', '02:00:00', '02:00:00', 0, 0, NULL, NULL, NULL, NULL, 0, '00:00:00', NULL, 0, 0, NULL, NULL, 0, NULL),
  (1, 101, 1, '101/001', 2, 2, 10, 'TORNEAR', 4, 'TORNEAMENTO', 1, 'TORNO CNC 01', 1, 0, '1899-12-30 00:30:00', '1899-12-30 00:30:00', 0.5, 5, 5.5, '05:30:00', '00:30:00', '05:00:00', 0, 0, NULL, NULL, datetime(zm_getdate(), '+2 days'), datetime(zm_getdate(), '+3 days'), 0, '00:00:00', NULL, 0, 0, NULL, NULL, 0, NULL),
  (1, 101, 1, '101/001', 3, 3, 20, 'FRESAR RASGO DE CHAVETA', 5, 'FRESAMENTO', NULL, NULL, 0, 0, '1899-12-30 00:20:00', '1899-12-30 00:20:00', 0.3, 3, 3.33, '03:20:00', '00:18:00', '03:00:00', 0, 0, NULL, NULL, datetime(zm_getdate(), '+3 days'), datetime(zm_getdate(), '+4 days'), 0, '00:00:00', NULL, 0, 0, NULL, NULL, 0, NULL),
  (1, 101, 1, '101/001', 4, 4, 30, 'ZINCAGEM', 1, 'SERVIÇO DE TERCEIROS', NULL, NULL, 0, 0, '1899-12-30 00:00:00', '1899-12-30 00:00:00', 3, 3, 3, '03:00:00', '03:00:00', '03:00:00', 1, 0, NULL, NULL, NULL, NULL, 0, '00:00:00', 1, 1, 1, NULL, NULL, 0, NULL),
  (1, 102, 1, '102/001', 5, 5, 10, 'TORNEAR FACE', 4, 'TORNEAMENTO', 2, 'TORNO CNC 02', 1, 0, '1899-12-30 01:00:00', '1899-12-30 01:00:00', 0.4, 10, 11, '11:00:00', '00:24:00', '10:00:00', 0, 0, NULL, NULL, datetime(zm_getdate(), '+1 days'), datetime(zm_getdate(), '+2 days'), 0, '00:00:00', NULL, 0, 0, NULL, NULL, 0, NULL),
  (1, 102, 1, '102/001', 6, 6, 20, 'FURAR', 5, 'FRESAMENTO', 3, 'CENTRO DE USINAGEM 01', 0, 1, '1899-12-30 00:45:00', '1899-12-30 00:45:00', 0.36, 9, 9.75, '09:45:00', '00:21:36', '09:00:00', 0, 0, NULL, NULL, datetime(zm_getdate(), '+2 days'), datetime(zm_getdate(), '+3 days'), 0, '00:00:00', NULL, 0, 0, NULL, 3, 0, NULL),
  (1, 103, 1, '103/001', 7, 7, 10, 'CORTAR E SOLDAR BASE', 6, 'SOLDA', 5, 'SOLDA MIG 01', 1, 0, '1899-12-30 00:30:00', '1899-12-30 00:30:00', 1, 4, 4.5, '04:30:00', '01:00:00', '04:00:00', 0, 1, datetime(zm_getdate(), '-4 days'), '16:00:00', datetime(zm_getdate(), '-6 days'), datetime(zm_getdate(), '-4 days'), 4.2, '04:12:00', NULL, 0, 0, NULL, 1, 0, NULL),
  (1, 103, 1, '103/001', 8, 8, 20, 'PINTURA', 1, 'SERVIÇO DE TERCEIROS', NULL, NULL, 0, 0, '1899-12-30 00:00:00', '1899-12-30 00:00:00', 2, 2, 2, '02:00:00', '02:00:00', '02:00:00', 1, 0, NULL, NULL, NULL, NULL, 0, '00:00:00', 1, 1, 1, datetime(zm_getdate(), '-3 days'), NULL, 0, NULL),
  (1, 103, 2, '103/002', 9, 9, 10, 'MONTAR', 7, 'MONTAGEM', 6, 'BANCADA DE MONTAGEM', 0, 0, '1899-12-30 00:15:00', '1899-12-30 00:15:00', 0.5, 2, 2.25, '02:15:00', '00:30:00', '02:00:00', 0, 0, NULL, NULL, datetime(zm_getdate(), '+1 days'), datetime(zm_getdate(), '+2 days'), 0, '00:00:00', NULL, 0, 0, NULL, NULL, 0, NULL),
  (1, 104, 1, '104/001', 10, 10, 10, 'BRUNIR CAMISA', 4, 'TORNEAMENTO', 1, 'TORNO CNC 01', 1, 0, '1899-12-30 01:00:00', '1899-12-30 01:00:00', 4, 8, 9, '09:00:00', '04:00:00', '08:00:00', 0, 0, NULL, NULL, datetime(zm_getdate(), '-5 days'), datetime(zm_getdate(), '+1 days'), 6.5, '06:30:00', NULL, 0, 0, NULL, 1, 0, 'Atenção ao acabamento interno.'),
  (1, 104, 1, '104/001', 11, 11, 20, 'TÊMPERA', 1, 'SERVIÇO DE TERCEIROS', NULL, NULL, 0, 0, '1899-12-30 00:00:00', '1899-12-30 00:00:00', 3, 3, 3, '03:00:00', '03:00:00', '03:00:00', 1, 0, NULL, NULL, NULL, NULL, 0, '00:00:00', 1, 1, 1, NULL, NULL, 0, NULL),
  (1, 104, 1, '104/001', 12, 12, 30, 'INSPECIONAR', 8, 'INSPEÇÃO', 7, 'MESA DE INSPEÇÃO', 0, 0, '1899-12-30 00:00:00', '1899-12-30 00:00:00', 0.5, 1, 1, '01:00:00', '00:30:00', '01:00:00', 0, 0, NULL, NULL, datetime(zm_getdate(), '+2 days'), datetime(zm_getdate(), '+2 days'), 0, '00:00:00', NULL, 0, 0, NULL, 4, 0, NULL),
  (1, 105, 1, '105/001', 13, 13, 10, 'TORNEAR BUCHA', 4, 'TORNEAMENTO', 2, 'TORNO CNC 02', 1, 0, '1899-12-30 00:30:00', '1899-12-30 00:30:00', 0.3, 15, 15.5, '15:30:00', '00:18:00', '15:00:00', 0, 1, datetime(zm_getdate(), '-6 days'), '15:30:00', datetime(zm_getdate(), '-15 days'), datetime(zm_getdate(), '-6 days'), 15.8, '15:48:00', NULL, 0, 0, NULL, 1, 0, NULL),
  (1, 106, 1, '106/001', 14, 14, 10, 'TORNEAR PINO', 4, 'TORNEAMENTO', NULL, NULL, 0, 0, '1899-12-30 00:30:00', '1899-12-30 00:30:00', 0.05, 5, 5.5, '05:30:00', '00:03:00', '05:00:00', 0, 0, NULL, NULL, NULL, NULL, 0, '00:00:00', NULL, 0, 0, NULL, NULL, 0, NULL),
  (1, 107, 1, '107/001', 15, 15, 10, 'FRESAR DENTES', 5, 'FRESAMENTO', 4, 'FRESADORA CONVENCIONAL', 0, 0, '1899-12-30 01:00:00', '1899-12-30 01:00:00', 4, 4, 5, '05:00:00', '04:00:00', '04:00:00', 0, 0, NULL, NULL, datetime(zm_getdate(), '+10 days'), datetime(zm_getdate(), '+11 days'), 0, '00:00:00', NULL, 0, 0, NULL, NULL, 0, NULL),
  (1, 108, 1, '108/001', 16, 16, 10, 'DESBASTAR', 5, 'FRESAMENTO', 3, 'CENTRO DE USINAGEM 01', 1, 0, '1899-12-30 01:30:00', '1899-12-30 01:30:00', 1, 8, 9.5, '09:30:00', '01:00:00', '08:00:00', 0, 0, NULL, NULL, datetime(zm_getdate(), '-1 days'), datetime(zm_getdate(), '+1 days'), 3, '03:00:00', NULL, 0, 0, NULL, 2, 0, NULL),
  (1, 108, 1, '108/001', 17, 17, 20, 'ACABAR', 5, 'FRESAMENTO', 3, 'CENTRO DE USINAGEM 01', 0, 0, '1899-12-30 00:30:00', '1899-12-30 00:30:00', 1, 8, 8.5, '08:30:00', '01:00:00', '08:00:00', 0, 0, NULL, NULL, datetime(zm_getdate(), '+1 days'), datetime(zm_getdate(), '+3 days'), 0, '00:00:00', NULL, 0, 0, NULL, NULL, 0, NULL);

-- outsourced requests, one per outsourced process: pending, sent, received
INSERT INTO TSERV_TE (COD_EMPRESA, COD_OS, COD_OS_AUX, AUT_, COD_OS_COMPLETO, N_SERVICO, POSICAO_DESENHO,
                      COD_FORNECEDOR, FORNECEDOR, ELABORADO_POR, DATA, DESCRICAO, QTDE_UN, QTDE, QTDE_RECEBIDA,
                      UNIDADE, VL_UNITARIO, TOTAL, DT_ENVIO, DT_PREVISTA_ENTREGA, DT_PREVISTA_RECEBIMENTO, DT_RECEBIMENTO, DT_NECESSIDADE,
                      NF_ENVIO, NF_RECEBIMENTO, ENVIADO, RECEBIDO, SOLICITADO, DESCRICAO_OS, COD_GRUPO_SERV_TER,
                      GRUPO_SERV_TER, COD_SUB_GRU_SERV_TER, SUB_GRUPO_SERV_TER) VALUES
  (1, 101, 1, 1, '101/001', '101', '1', 6, 'GALVANOPLASTIA ESTRELA', 'ADMIN', datetime(zm_getdate(), '-2 days'), 'Zincagem branca.', 1, 10, 0, 'PC', 2.5, 25, NULL, datetime(zm_getdate(), '+12 days'), NULL, NULL, datetime(zm_getdate(), '+14 days'), NULL, NULL, 0, 0, 1, 'EIXO', 1, 'SERVIÇOS DE TERCEIROS', 1, 'ZINCAGEM'),
  (1, 103, 1, 1, '103/001', '103', '1', 8, 'PINTURA ARCO-ÍRIS', 'ADMIN', datetime(zm_getdate(), '-5 days'), 'Pintura epóxi cinza.', 1, 4, 0, 'PC', 30, 120, datetime(zm_getdate(), '-3 days'), datetime(zm_getdate(), '+1 days'), datetime(zm_getdate(), '+2 days'), NULL, datetime(zm_getdate(), '+2 days'), '1203', NULL, 1, 0, 1, 'BASE DO SUPORTE', 1, 'SERVIÇOS DE TERCEIROS', 3, 'PINTURA'),
  (1, 104, 1, 1, '104/001', '104', '1', 7, 'TRATAMENTO TÉRMICO FÊNIX', 'ADMIN', datetime(zm_getdate(), '-20 days'), 'Têmpera e revenimento.', 1, 2, 1, 'PC', 80, 160, datetime(zm_getdate(), '-15 days'), datetime(zm_getdate(), '-8 days'), datetime(zm_getdate(), '-9 days'), datetime(zm_getdate(), '-7 days'), datetime(zm_getdate(), '-8 days'), '1188', 5520, 1, 1, 1, 'CAMISA DO CILINDRO', 1, 'SERVIÇOS DE TERCEIROS', 2, 'TÊMPERA');

-- time logs (COD_BARR = process number as text); setup logs carry the setup stop reason 2
INSERT INTO TCTRL_PH (CODIGO, COD_EMPRESA, COD_OS, COD_OS_AUX, COD_BARR, COD_OS_COMPLETO, SUBTITULO, N_DESENHO,
                      POSICAO_DESENHO, FUNCIONARIO, DATA, INICIO, DATA_FIM, FIM, TOTAL_HS, MAQUINA, COD_MAQUINA,
                      TP_MAQUINA, COD_TP_MAQUINA, MOTIVO_PARADA, QTDE_PECA_CONFORME, QTDE_PECA_NAO_CONFORME,
                      QTDETOTAL, COD_TP_NAO_CONFORMIDADE, CAMPO_ADICIONAL_1) VALUES
  (1, 1, 103, 1, '7', '103/001', 'BASE DO SUPORTE', 'DES-103', '1', 'SOLDADOR ÉPSILON', date(zm_getdate(), '-6 days') || ' 00:00:00', '07:00:00', date(zm_getdate(), '-6 days') || ' 00:00:00', '07:30:00', 0.5, 'SOLDA MIG 01', 5, 'SETUP', 2, 1, 0, 0, 0, NULL, NULL),
  (2, 1, 103, 1, '7', '103/001', 'BASE DO SUPORTE', 'DES-103', '1', 'SOLDADOR ÉPSILON', date(zm_getdate(), '-6 days') || ' 00:00:00', '07:30:00', date(zm_getdate(), '-6 days') || ' 00:00:00', '11:12:00', 3.7, 'SOLDA MIG 01', 5, 'SOLDA', 6, 0, 4, 0, 4, NULL, 'L-01'),
  (3, 1, 104, 1, '10', '104/001', 'CAMISA DO CILINDRO', 'DES-104', '1', 'OPERADOR ALFA', date(zm_getdate(), '-5 days') || ' 00:00:00', '06:00:00', date(zm_getdate(), '-5 days') || ' 00:00:00', '07:00:00', 1, 'TORNO CNC 01', 1, 'SETUP', 2, 1, 0, 0, 0, NULL, NULL),
  (4, 1, 104, 1, '10', '104/001', 'CAMISA DO CILINDRO', 'DES-104', '1', 'OPERADOR ALFA', date(zm_getdate(), '-5 days') || ' 00:00:00', '07:00:00', date(zm_getdate(), '-5 days') || ' 00:00:00', '12:30:00', 5.5, 'TORNO CNC 01', 1, 'TORNEAMENTO', 4, 0, 1, 1, 2, 1, 'L-02'),
  (5, 1, 104, 1, '10', '104/001', 'CAMISA DO CILINDRO', 'DES-104', '1', 'OPERADOR ALFA', date(zm_getdate(), '-4 days') || ' 00:00:00', '08:00:00', date(zm_getdate(), '-4 days') || ' 00:00:00', '09:30:00', 1.5, 'TORNO CNC 01', 1, 'MANUTENÇÃO CORRETIVA', 9, 1, 0, 0, 0, NULL, NULL),
  (6, 1, 105, 1, '13', '105/001', 'BUCHA', 'DES-105', '1', 'OPERADORA BETA', date(zm_getdate(), '-10 days') || ' 00:00:00', '06:00:00', date(zm_getdate(), '-10 days') || ' 00:00:00', '14:00:00', 8, 'TORNO CNC 02', 2, 'TORNEAMENTO', 4, 0, 30, 0, 30, NULL, NULL),
  (7, 1, 105, 1, '13', '105/001', 'BUCHA', 'DES-105', '1', 'OPERADORA BETA', date(zm_getdate(), '-7 days') || ' 00:00:00', '06:00:00', date(zm_getdate(), '-7 days') || ' 00:00:00', '13:48:00', 7.8, 'TORNO CNC 02', 2, 'TORNEAMENTO', 4, 0, 20, 0, 20, NULL, NULL),
  (8, 1, 108, 1, '16', '108/001', 'CARCAÇA', 'DES-108', '1', 'OPERADORA BETA', date(zm_getdate(), '-1 days') || ' 00:00:00', '14:00:00', date(zm_getdate(), '-1 days') || ' 00:00:00', '17:00:00', 3, 'CENTRO DE USINAGEM 01', 3, 'FRESAMENTO', 5, 0, 2, 0, 2, NULL, NULL),
  (9, 1, 108, 1, '16', '108/001', 'CARCAÇA', 'DES-108', '1', 'OPERADORA BETA', date(zm_getdate(), '-1 days') || ' 00:00:00', '17:00:00', date(zm_getdate(), '-1 days') || ' 00:00:00', '17:45:00', 0.75, 'CENTRO DE USINAGEM 01', 3, 'FALTA DE MATERIAL', 10, 1, 0, 0, 0, NULL, NULL),
  (10, 1, 105, 1, '13', '105/001', 'BUCHA', 'DES-105', '1', 'OPERADORA BETA', date(zm_getdate(), '-3 days') || ' 00:00:00', '13:00:00', date(zm_getdate(), '-3 days') || ' 00:00:00', '15:00:00', 2, 'TORNO CNC 02', 2, 'MANUTENÇÃO CORRETIVA', 9, 1, 0, 0, 0, NULL, NULL),
  (11, 1, 105, 1, '13', '105/001', 'BUCHA', 'DES-105', '1', 'OPERADOR ALFA', date(zm_getdate(), '-9 days') || ' 00:00:00', '08:00:00', date(zm_getdate(), '-9 days') || ' 00:00:00', '12:00:00', 4, 'TORNO ANTIGO', 8, 'MANUTENÇÃO CORRETIVA', 9, 1, 0, 0, 0, NULL, NULL);

-- running logs: machine 1 working on process 10, machine 3 in setup of process 17
INSERT INTO TAPONTA_ABERTO (CODIGO, COD_EMPRESA, COD_OS, COD_OS_AUX, COD_MAQUINA, COD_BARR, COD_TP_MAQUINA,
                            MOTIVO_PARADA, FUNCIONARIO, DATA, INICIO) VALUES
  (1, 1, 104, 1, 1, '10', 4, NULL, 'OPERADOR ALFA', date(zm_getdate()) || ' 00:00:00', '06:00:00'),
  (2, 1, 108, 1, 3, '17', 2, 1, 'OPERADORA BETA', date(zm_getdate()) || ' 00:00:00', '06:30:00'),
  (3, 1, NULL, NULL, 2, NULL, NULL, NULL, NULL, date(zm_getdate()) || ' 00:00:00', '06:00:00');

-- machine queues
INSERT INTO TLISTA_TAREFA (COD_EMPRESA, CODIGO, SEQUENCIA, COD_OPERACAO, SEQ_OPERACAO, NOME_OPERACAO, OBS_OPERACAO,
                           COD_TP_SERVICO, TIPO_SERVICO, COD_MAQUINA, NOME_MAQUINA, COD_OS, TITULO, COD_OS_AUX,
                           COD_OS_COMPLETO, SUBTITULO, COD_PECAS, N_DESENHO, QTDE_PECAS, NIVEL_URGENCIA,
                           POSICAO_DESENHO, REVISAO_DESENHO, COD_MAQ_PP_ANTERIOR, NOME_MAQ_PP_ANTERIOR,
                           APONTAMENTO_DATA_INI, DT_CONCLU_PP_ANTERIOR) VALUES
  (1, 1, 0, 10, 10, 'BRUNIR CAMISA', 'Atenção ao acabamento interno.', 4, 'TORNEAMENTO', 1, 'TORNO CNC 01', 104, 'CILINDRO HIDRÁULICO', 1, '104/001', 'CAMISA DO CILINDRO', 'CH-104', 'DES-104', 2, 1, '1', 'C', NULL, NULL, datetime(zm_getdate(), '-5 days'), '1899-12-30 00:00:00'),
  (1, 2, 1, 2, 10, 'TORNEAR', NULL, 4, 'TORNEAMENTO', 1, 'TORNO CNC 01', 101, 'EIXO DE TRANSMISSÃO', 1, '101/001', 'EIXO', 'EX-101', 'DES-101', 10, 3, '1', 'A', NULL, NULL, NULL, '1899-12-30 00:00:00'),
  (1, 3, 1, 5, 10, 'TORNEAR FACE', NULL, 4, 'TORNEAMENTO', 2, 'TORNO CNC 02', 102, 'FLANGE DE ACOPLAMENTO', 1, '102/001', 'FLANGE', 'FL-102', 'DES-102', 25, 2, '1', 'B', NULL, NULL, NULL, '1899-12-30 00:00:00'),
  (1, 4, 0, 17, 20, 'ACABAR', NULL, 5, 'FRESAMENTO', 3, 'CENTRO DE USINAGEM 01', 108, 'CARCAÇA USINADA', 1, '108/001', 'CARCAÇA', 'CA-108', 'DES-108', 8, 2, '1', 'D', 3, 'CENTRO DE USINAGEM 01', NULL, datetime(zm_getdate(), '-1 days')),
  (1, 5, 1, 6, 20, 'FURAR', NULL, 5, 'FRESAMENTO', 3, 'CENTRO DE USINAGEM 01', 102, 'FLANGE DE ACOPLAMENTO', 1, '102/001', 'FLANGE', 'FL-102', 'DES-102', 25, 2, '1', 'B', 2, 'TORNO CNC 02', NULL, '1899-12-30 00:00:00'),
  (1, 6, 1, 9, 10, 'MONTAR', NULL, 7, 'MONTAGEM', 6, 'BANCADA DE MONTAGEM', 103, 'SUPORTE SOLDADO DA ESTEIRA', 2, '103/002', 'MONTAGEM DO SUPORTE', 'SP-103', 'DES-103', 4, 1, '2', 'A', 5, 'SOLDA MIG 01', NULL, datetime(zm_getdate(), '-4 days')),
  (1, 7, 2, 3, 20, 'FRESAR RASGO DE CHAVETA', NULL, 5, 'FRESAMENTO', 2, 'TORNO CNC 02', 101, 'EIXO DE TRANSMISSÃO', 1, '101/001', 'EIXO', 'EX-101', 'DES-101', 10, 3, '1', 'A', 2, 'TORNO CNC 02', NULL, datetime(zm_getdate(), '-2 days'));

INSERT INTO TLISTA_TAREFA_TRAVA (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_MAQUINA, COD_OPERACAO, SEQ) VALUES
  (1, 101, 1, 1, 2, 1);

-- planning indicators
INSERT INTO TKPI_OS (COD_EMPRESA, COD_OS, PCP_SERV_PERCENTUAL, PCP_SERV_HR_PREVISTA, PCP_SERV_HR_REALIZADA,
                     PCP_SERV_HR_RESTANTES, PCP_TEMPO_ESPERA, PCP_DT_PREVIS_ENTREGA_DDO, PCP_DT_PREVIS_ENT_PP_REST,
                     PCP_OS_DT_ULTIMO_APONT, PCP_OS_DT_PRIMEIRO_APONT, PCP_DT_INICIO_MINIMO) VALUES
  (1, 101, 0, 11.8, 0, 11.8, 0, datetime(zm_getdate(), '+15 days'), datetime(zm_getdate(), '+15 days'), NULL, NULL, datetime(zm_getdate(), '+2 days')),
  (1, 102, 0, 20.75, 0, 20.75, 0, datetime(zm_getdate(), '+8 days'), datetime(zm_getdate(), '+8 days'), NULL, NULL, datetime(zm_getdate(), '+1 days')),
  (1, 103, 62, 8.75, 4.2, 4.55, 1.5, datetime(zm_getdate(), '+6 days'), datetime(zm_getdate(), '+6 days'), datetime(zm_getdate(), '-6 days'), datetime(zm_getdate(), '-6 days'), datetime(zm_getdate(), '-6 days')),
  (1, 104, 55, 13, 8, 5, 2, datetime(zm_getdate(), '+3 days'), datetime(zm_getdate(), '+3 days'), datetime(zm_getdate(), '-4 days'), datetime(zm_getdate(), '-5 days'), datetime(zm_getdate(), '-5 days')),
  (1, 108, 20, 18, 3.75, 14.25, 0.5, datetime(zm_getdate(), '+9 days'), datetime(zm_getdate(), '+9 days'), datetime(zm_getdate(), '-1 days'), datetime(zm_getdate(), '-1 days'), datetime(zm_getdate(), '-1 days'));

INSERT INTO TKPI_OS_AUX (COD_EMPRESA, COD_OS, COD_OS_AUX, PCP_OS_PERCENTUAL, PCP_OS_HR_PREVISTA, PCP_OS_HR_REALIZADA,
                         PCP_OS_HR_RESTANTES, PCP_TEMPO_ESPERA, PCP_TOTAL_HRS_SETUP, PCP_TOTAL_HRS_PRODUCAO,
                         PCP_TOTAL_HRS_MP, PCP_PERC_VL_AGREGADO, PCP_TEMPO_TOT_ACUMULADO, PCP_OS_DT_PRIMEIRO_APONT,
                         PCP_OS_DT_ULTIMO_APONT, PCP_DT_INICIO_MINIMO, PCP_DT_PREVIS_ENTREGA_DDO,
                         PCP_DT_PREVIS_ENT_PP_REST, PCP_DT_INI_MINIMO_PP_REST, PCP_INFORMACOES_DDO, PCP_OS_COM_PROBLEMA) VALUES
  (1, 101, 1, 0, 11.8, 0, 11.8, 0, 0, 0, 0, 0, 0, NULL, NULL, datetime(zm_getdate(), '+2 days'), datetime(zm_getdate(), '+15 days'), datetime(zm_getdate(), '+15 days'), datetime(zm_getdate(), '+2 days'), 'Fila do TORNO CNC 01, posição 1.', 0),
  (1, 102, 1, 0, 20.75, 0, 20.75, 0, 0, 0, 0, 0, 0, NULL, NULL, datetime(zm_getdate(), '+1 days'), datetime(zm_getdate(), '+8 days'), datetime(zm_getdate(), '+8 days'), datetime(zm_getdate(), '+1 days'), 'Fila do TORNO CNC 02, posição 1.', 0),
  (1, 103, 1, 100, 6.5, 4.2, 0, 1.5, 0.5, 3.7, 0, 40, 4.2, datetime(zm_getdate(), '-6 days'), datetime(zm_getdate(), '-6 days'), datetime(zm_getdate(), '-6 days'), datetime(zm_getdate(), '+3 days'), datetime(zm_getdate(), '+3 days'), datetime(zm_getdate(), '-6 days'), 'Aguardando retorno da pintura.', 0),
  (1, 103, 2, 0, 2.25, 0, 2.25, 0, 0, 0, 0, 0, 0, NULL, NULL, datetime(zm_getdate(), '-3 days'), datetime(zm_getdate(), '+5 days'), datetime(zm_getdate(), '+5 days'), datetime(zm_getdate(), '-3 days'), NULL, 0),
  (1, 104, 1, 55, 13, 8, 5, 2, 1, 5.5, 1.5, 30, 8, datetime(zm_getdate(), '-5 days'), datetime(zm_getdate(), '-4 days'), datetime(zm_getdate(), '-5 days'), datetime(zm_getdate(), '+3 days'), datetime(zm_getdate(), '+3 days'), datetime(zm_getdate(), '-5 days'), 'Em execução no TORNO CNC 01.', 1),
  (1, 108, 1, 20, 18, 3.75, 14.25, 0.5, 0, 3, 0.75, 10, 3.75, datetime(zm_getdate(), '-1 days'), datetime(zm_getdate(), '-1 days'), datetime(zm_getdate(), '-1 days'), datetime(zm_getdate(), '+9 days'), datetime(zm_getdate(), '+9 days'), datetime(zm_getdate(), '-1 days'), 'Setup em andamento.', 0);

INSERT INTO TKPI_PRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_PROCESSO, PCP_INFORMACOES_DDO, PCP_DT_PRIMEIRO_APONT,
                          PCP_DT_ULTIMO_APONT, PCP_TEMPO_ESPERA) VALUES
  (1, 101, 1, 2, 'Fila do TORNO CNC 01, posição 1 (travada).', NULL, NULL, 0),
  (1, 102, 1, 5, 'Fila do TORNO CNC 02, posição 1.', NULL, NULL, 0),
  (1, 102, 1, 6, 'Fila do CENTRO DE USINAGEM 01, posição 2.', NULL, NULL, 0),
  (1, 104, 1, 10, 'Em execução.', datetime(zm_getdate(), '-5 days'), datetime(zm_getdate(), '-4 days'), 1),
  (1, 108, 1, 16, 'Concluída a primeira etapa.', datetime(zm_getdate(), '-1 days'), datetime(zm_getdate(), '-1 days'), 0),
  (1, 108, 1, 17, '', NULL, NULL, 0);

-- weekly indicators of the nine weeks before the current one, the current one and the eight after
-- it (ANO = calendar year of the week's Monday, SEMANA = ISO week; docs/formats.md)
INSERT INTO TKPI (COD_EMPRESA, TIPO_INDICADOR, ANO, SEMANA, PERC_SERV_CONC_DT_ENTREGA, QTDE_SERVICOS_CONCLU,
                  QTDE_ORDEM_SERVICO_CONCLU, QTDE_OP_CONCLU, QTDE_SERVICOS_INICIA, QTDE_ORDEM_SERVICO_INICIA,
                  QTDE_OP_INICIA, QUALIDADE, DISPONIBILIDADE, PERFORMANCE, OEE)
WITH RECURSIVE semana(n, segunda) AS (
  SELECT 0, date(zm_getdate(), '-6 days', 'weekday 1', '+56 days')
  UNION ALL SELECT n + 1, date(segunda, '-7 days') FROM semana WHERE n < 17)
SELECT 1, 2, CAST(strftime('%Y', segunda) AS INTEGER),
       (CAST(strftime('%j', date(segunda, '+3 days')) AS INTEGER) - 1) / 7 + 1,
       70 + n * 3, 2 + n % 3, 3 + n % 4, 8 + n, 2 + n % 2, 3 + n % 3, 9 + n % 5,
       95 - n % 3, 80 + n % 7, 85 - n % 4, round((95 - n % 3) * (80 + n % 7) * (85 - n % 4) / 10000.0, 2)
  FROM semana;

INSERT INTO TKPI_TP_SERVICO (COD_EMPRESA, COD_TP_SERVICO, TP_SERVICO, TIPO_INDICADOR, ANO, SEMANA, TEMPO_TAKT,
                             DESVIO_PADRAO, TEMPO_DESPERDICIO, DESVIO_PADRAO_DESPERDICIO, QUALIDADE, DISPONIBILIDADE,
                             PERFORMANCE, OEE, HRS_PREV_MINIMO, HRS_PREV_MAXIMO, HRS_PREV_TOTAL, HRS_PREV_SALDO)
SELECT k.COD_EMPRESA, g.CODIGO, g.TIPO, 2, k.ANO, k.SEMANA, 20 + g.CODIGO, 3, 2 + g.CODIGO % 3, 1,
       k.QUALIDADE, k.DISPONIBILIDADE - g.CODIGO, k.PERFORMANCE, k.OEE - g.CODIGO, 40, 120, 60 + g.CODIGO * 5, 10
  FROM TKPI k JOIN TTP_MAQU g ON g.COD_EMPRESA = k.COD_EMPRESA AND coalesce(g.MOTIVO_PARADA, 0) = 0 AND g.CODIGO > 1;

INSERT INTO TOEE (COD_EMPRESA, COD_MAQUINA, TIPO_INDICADOR, ANO, SEMANA, QUALIDADE, DISPONIBILIDADE, PERFORMANCE, OEE)
SELECT k.COD_EMPRESA, m.CODIGO, 2, k.ANO, k.SEMANA, k.QUALIDADE, k.DISPONIBILIDADE - m.CODIGO, k.PERFORMANCE,
       k.OEE - m.CODIGO
  FROM TKPI k JOIN TMAQUINA m ON m.COD_EMPRESA = k.COD_EMPRESA AND m.SENSORIZADA = 1;

INSERT INTO TKPI_INFO_MAQUINA (COD_EMPRESA, COD_MAQUINA, TIPO_INDICADOR, ANO, SEMANA, HRS_PREV_MINIMO, HRS_PREV_MAXIMO,
                               HRS_PREV_TOTAL, HRS_PREV_SALDO)
SELECT k.COD_EMPRESA, m.CODIGO, 2, k.ANO, k.SEMANA, 20, 80, 30 + m.CODIGO * 4, 5
  FROM TKPI k JOIN TMAQUINA m ON m.COD_EMPRESA = k.COD_EMPRESA AND coalesce(m.INATIVO, 0) = 0;

INSERT INTO TFATOS_RELEVANTES (CODIGO, COD_EMPRESA, AREA, COD_MAQUINA, NOME_MAQUINA, DESCRICAO, GRAVIDADE, DATA_HORA,
                               CONTROLE1) VALUES
  (1, 1, 'PRODUÇÃO', 1, 'TORNO CNC 01', 'Parada de manutenção corretiva acima de uma hora.', 2, datetime(zm_getdate(), '-4 days'), 'MANUTENCAO'),
  (2, 1, 'PRODUÇÃO', 3, 'CENTRO DE USINAGEM 01', 'Parada por falta de material.', 1, datetime(zm_getdate(), '-1 days'), 'MATERIAL'),
  (3, 1, 'PLANEJAMENTO', 1, 'TORNO CNC 01', 'Serviço 104 com entrega prevista vencida.', 3, datetime(zm_getdate(), '-1 hours'), 'ATRASO'),
  (4, 1, 'PRODUÇÃO', 2, 'TORNO CNC 02', 'Parada de manutenção corretiva de duas horas.', 2, datetime(zm_getdate(), '-3 days'), 'MANUTENCAO'),
  (5, 1, 'PRODUÇÃO', 8, 'TORNO ANTIGO', 'Máquina desativada após a última manutenção.', 1, datetime(zm_getdate(), '-9 days'), 'MANUTENCAO');

INSERT INTO TCFG_FILA_DDO (COD_EMPRESA, CODIGO, SEQUENCIA, COD_TP_MAQU, NOME_TP_MAQU, TEMPO_TAKT, QTDE_MINIMA_OP_FILA,
                           QTDE_MAXIMA_OP_FILA, QTDE_MINIMA_HRS_FILA, QTDE_MAXIMA_HRS_FILA, QTDE_MAXIMA_OP_FILA_OBJ,
                           QTDE_MAXIMA_HRS_FILA_OBJ, TEMPO_TAKT_CONFIANCA, DESVIO_PADRAO, TEMPO_DESPERDICIO,
                           DESVIO_PADRAO_DESPERDICIO) VALUES
  (1, 1, 1, 4, 'TORNEAMENTO', 24, 2, 10, 8, 40, 6, 24, 20, 3, 2, 1),
  (1, 2, 2, 5, 'FRESAMENTO', 25, 2, 10, 8, 40, 6, 24, 21, 3, 2, 1),
  (1, 3, 3, 6, 'SOLDA', 26, 1, 5, 4, 20, 3, 12, 22, 4, 3, 1);

INSERT INTO TCFG_FATOS_RELEVANTES (COD_EMPRESA, CODIGO, DESCRICAO, OBS, ATIVO, TEMPO_FATO, TEMPO_REENVIO,
                                   INTERVALO_VERIFICACAO, INTERVALO_REENVIO, TEMPO) VALUES
  (1, 1, 'PARADA LONGA DE MÁQUINA', 'Avisa quando uma parada passa do tempo definido.', 1, '1899-12-30 01:00:00',
   '1899-12-30 02:00:00', '1899-12-30 00:10:00', '1899-12-30 01:00:00', '1899-12-30 01:00:00'),
  (1, 2, 'SERVIÇO ATRASADO', 'Avisa quando a entrega prevista vence.', 1, '1899-12-30 00:00:00',
   '1899-12-30 23:59:00', '1899-12-30 01:00:00', '1899-12-30 23:59:00', '1899-12-30 00:00:00');

INSERT INTO TPALLIX (COD_EMPRESA, CODIGO, IDENTIFICACAO) VALUES (1, 1, 'PAINEL-GALPAO-1'), (1, 2, 'PAINEL-GALPAO-2');
INSERT INTO TCFG_PALLIX (COD_EMPRESA, CODIGO, NOME, DESCRICAO, TIPO, TAREFA_CAMPO_01_PREFIXO, TAREFA_CAMPO_01,
                         TAREFA_CAMPO_02_PREFIXO, TAREFA_CAMPO_02, EXIBIR_FOTO_FUNCIONARIO, QTDE_HORAS_HISTORICO,
                         QTDE_HORAS, QTDE_MAQUINAS_PAGINA, PAGINACAO_SEC, PAG_AUTOMATICA, FONTE_PROGRAMACAO) VALUES
  (1, 1, 'PAINEL DA USINAGEM', 'Máquinas de usinagem.', 0, 'OS', 'COD_OS', 'ITEM', 'SUBTITULO', 1, 8, 16, 4, 15, 1, 1.0);
INSERT INTO TCFG_PALLIX_MAQUINAS (COD_EMPRESA, COD_CFG_PALLIX, CODIGO, SEQUENCIA, COD_MAQUINA, NOME_MAQUINA) VALUES
  (1, 1, 1, 1, 1, 'TORNO CNC 01'), (1, 1, 2, 2, 2, 'TORNO CNC 02'), (1, 1, 3, 3, 3, 'CENTRO DE USINAGEM 01');
INSERT INTO TCFG_PALLIX_PALLIXS (COD_EMPRESA, COD_CFG_PALLIX, CODIGO, COD_PALLIX, ID_PALLIX) VALUES
  (1, 1, 1, 1, 'PAINEL-GALPAO-1');

-- stored reports, in the client's dialect
INSERT INTO TQUERY_GRADE (ID, DESCRICAO, COMANDO_SQL, TABELAS_CONTROLE, TIPO, GRUPO, DESCRICAO_DETALHADA, PADRAO, VERSAO) VALUES
  ('1', 'HORAS APONTADAS POR MÁQUINA',
   'SELECT TCTRL_PH.MAQUINA, TCTRL_PH.TP_MAQUINA, SUM(TCTRL_PH.TOTAL_HS) AS HORAS' || char(10) ||
   'FROM TCTRL_PH' || char(10) ||
   'WHERE TCTRL_PH.DATA >= :ftDateInicio AND TCTRL_PH.DATA <= :ftDateFim' || char(10) ||
   'GROUP BY TCTRL_PH.MAQUINA, TCTRL_PH.TP_MAQUINA',
   'TCTRL_PH', 1, 'PRODUÇÃO', 'SOMA DAS HORAS APONTADAS EM CADA MÁQUINA NO PERÍODO.', 0, 1),
  ('2', 'SERVIÇOS EM ABERTO POR CLIENTE',
   'SELECT TOS.CLIENTE, TOS.STATUS_SERVICO, COUNT(*) AS QTDE, SUM(TOS.QTDE) AS PECAS' || char(10) ||
   'FROM TOS WHERE COALESCE(TOS.CONCLUIDO, 0) = 0 AND COALESCE(TOS.CANCELADO, 0) = 0' || char(10) ||
   'GROUP BY TOS.CLIENTE, TOS.STATUS_SERVICO',
   'TOS', 0, 'COMERCIAL', 'QUANTIDADE DE SERVIÇOS NÃO CONCLUÍDOS DE CADA CLIENTE.', 0, 1),
  ('3', 'PARADAS POR MOTIVO',
   'SELECT TOP 10 TP_MAQUINA, SUM(TOTAL_HS) AS HORAS FROM TCTRL_PH' || char(10) ||
   'WHERE COALESCE(MOTIVO_PARADA, 0) = 1 AND TOTAL_HS > :ftFloatMinimo' || char(10) ||
   'GROUP BY TP_MAQUINA ORDER BY SUM(TOTAL_HS) DESC',
   'TCTRL_PH', 3, 'PRODUÇÃO', 'AS PARADAS QUE MAIS TOMARAM TEMPO.', 0, 1);

INSERT INTO TPRO_PRO_ANEXOS (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_PROCESSO, CODIGO, NOME_ARQUIVO, DESCRICAO, ANEXO) VALUES
  (1, 104, 1, 10, 1, 'instrucao-brunimento.txt', 'INSTRUÇÃO DE BRUNIMENTO', 'B0000000000000000000000000000001');
INSERT INTO TOS_AUX_DESENHOS (COD_EMPRESA, COD_OS, COD_OS_AUX, CODIGO, NOME_ARQUIVO, DESCRICAO, ANEXO) VALUES
  (1, 104, 1, 1, 'des-104-camisa.pdf', 'DESENHO DA CAMISA', 'B0000000000000000000000000000002');
INSERT INTO TOS_AUX_ANEXOS (COD_EMPRESA, COD_OS, COD_OS_AUX, CODIGO, NOME_ARQUIVO, DESCRICAO, ANEXO, VISIVEL_LUMBRA) VALUES
  (1, 104, 1, 1, 'pedido-cliente.txt', 'PEDIDO DO CLIENTE', 'B0000000000000000000000000000003', 1);
INSERT INTO TFUNCION_ANEXO (COD_EMPRESA, COD_FUNCIONARIO, CODIGO, DESCRICAO, NOME_ARQUIVO, ANEXO) VALUES
  (1, 1, 1, 'CERTIFICADO DE TREINAMENTO', 'certificado.txt', 'B0000000000000000000000000000004');
INSERT INTO TANEXO_ARQUIVO (NOME_TABELA, GUID_ARQUIVO, NOME_ARQUIVO, ARQUIVO, DT_CRIACAO) VALUES
  ('TPRO_PRO_ANEXOS', 'B0000000000000000000000000000001', 'instrucao-brunimento.txt',
   CAST('Brunir em três passes; medir a cada peça.' AS BLOB), datetime(zm_getdate())),
  ('TOS_AUX_DESENHOS', 'B0000000000000000000000000000002', 'des-104-camisa.pdf',
   CAST('%PDF-1.4 desenho de demonstração' AS BLOB), datetime(zm_getdate())),
  ('TOS_AUX_ANEXOS', 'B0000000000000000000000000000003', 'pedido-cliente.txt',
   CAST('Pedido 5520: duas camisas.' AS BLOB), datetime(zm_getdate())),
  ('TFUNCION_ANEXO', 'B0000000000000000000000000000004', 'certificado.txt',
   CAST('Treinamento de segurança concluído.' AS BLOB), datetime(zm_getdate()));

-- the planning example: a mould in six orders linked on the Gantt (PREDECESSORAS are task indexes)
INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, CLIENTE, QTDE, DT_PREVISTA, DT_ENTRADA, COD_STATUS,
                 STATUS_SERVICO, PRIORIDADE, APROVADO, CONCLUIDO, CANCELADO, NAO_ENVIAR_PARA_PREACTOR,
                 INCLUIR_SERV_ESTATIST_DDO, COD_CONTROLE_ESTRUTURA, N_DESENHO, COD_PECAS) VALUES
  (1, 109, '109', 'MOLDE DE INJEÇÃO DA TAMPA', 3, 'MÁQUINAS TRIÂNGULO', 1, datetime(zm_getdate(), 'start of day', '+24 days'),
   datetime(zm_getdate(), '-4 days'), 3, 'EM PRODUCAO', 2, 1, 0, 0, 0, 1, 0, 'DES-109', 'MI-109');
INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO, QTDE_UN, QTDE_PECAS, N_DESENHO,
                     POSICAO_DESENHO, REVISAO_DESENHO, DT_PREVISTA, DT_INICIO_PRESVISTO, DT_PREV_CON_OS,
                     TOTAL_HRS_PREVISTAS, PREDECESSORAS, PRJ_ID, PRJ_LABELCOLOR, PRJ_TASKINDEXFIELD, CONCLUIDO) VALUES
  (1, 109, 1, '109/001', 'PLACA CAVIDADE', 1, 1, 'DES-109', '1', 'A', datetime(zm_getdate(), 'start of day', '+24 days'),
   datetime(zm_getdate(), 'start of day', '-2 days'), datetime(zm_getdate(), 'start of day', '+4 days'), 22, NULL, 'A0000000000000000000000000001091', 65280, 0, 0),
  (1, 109, 2, '109/002', 'PLACA MACHO', 1, 1, 'DES-109', '2', 'A', datetime(zm_getdate(), 'start of day', '+24 days'),
   datetime(zm_getdate(), 'start of day', '+1 days'), datetime(zm_getdate(), 'start of day', '+7 days'), 20, NULL, 'A0000000000000000000000000001092', 16776960, 1, 0),
  (1, 109, 3, '109/003', 'EXTRATORES', 1, 8, 'DES-109', '3', 'A', datetime(zm_getdate(), 'start of day', '+24 days'),
   datetime(zm_getdate(), 'start of day', '+5 days'), datetime(zm_getdate(), 'start of day', '+9 days'), 6, '0', 'A0000000000000000000000000001093', 65535, 2, 0),
  (1, 109, 4, '109/004', 'TRATAMENTO TÉRMICO', 1, 2, 'DES-109', '1', 'A', datetime(zm_getdate(), 'start of day', '+24 days'),
   datetime(zm_getdate(), 'start of day', '+8 days'), datetime(zm_getdate(), 'start of day', '+13 days'), 3, '0;1', 'A0000000000000000000000000001094', 16711935, 3, 0),
  (1, 109, 5, '109/005', 'AJUSTE E MONTAGEM', 1, 1, 'DES-109', '4', 'A', datetime(zm_getdate(), 'start of day', '+24 days'),
   datetime(zm_getdate(), 'start of day', '+14 days'), datetime(zm_getdate(), 'start of day', '+19 days'), 16, '2;3', 'A0000000000000000000000000001095', 65280, 4, 0),
  (1, 109, 6, '109/006', 'TRY-OUT', 1, 1, 'DES-109', '5', 'A', datetime(zm_getdate(), 'start of day', '+24 days'),
   datetime(zm_getdate(), 'start of day', '+20 days'), datetime(zm_getdate(), 'start of day', '+23 days'), 4, '4', 'A0000000000000000000000000001096', 255, 5, 0);
-- the Gantt's links, kept in each predecessor's row (docs/formats.md)
UPDATE TOS_AUX SET PRJ_TASKLINKSFIELD = CAST(CASE CODIGO
    WHEN 1 THEN '[{"id":"A0000000000000000000000000001093","type":"FS"},{"id":"A0000000000000000000000000001094","type":"FS"}]'
    WHEN 2 THEN '[{"id":"A0000000000000000000000000001094","type":"FS"}]'
    WHEN 3 THEN '[{"id":"A0000000000000000000000000001095","type":"FS"}]'
    WHEN 4 THEN '[{"id":"A0000000000000000000000000001095","type":"FS"}]'
    WHEN 5 THEN '[{"id":"A0000000000000000000000000001096","type":"FS"}]' END AS BLOB)
  WHERE COD_EMPRESA = 1 AND COD_OS = 109 AND CODIGO <= 5;
INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_OS_COMPLETO, AUT_, CODIGO, SEQ, TAREFA_TITULO,
                      COD_TP_SERVICO, TIPOSERVICO, COD_MAQUINA, MAQUINA, TRAVAR_MAQUINA, TEMPO_SETUP, TEMPO_SETUP_TIME,
                      HR_ESTIMADAS_UNI, HR_ESTIMADAS, TOTAL_HRS, TOTAL_HRS_TIME, ESTIMATIVA_TIME_UNI, TRAVAR_HR_TOTAL,
                      FINALIZADO, HS_REALIZADAS, COD_SERV_TERCEIRO, TP_SERVICO_COMO_SER_TER, NAO_APONTAR_COLETOR) VALUES
  (1, 109, 1, '109/001', 101, 101, 10, 'DESBASTAR CAVIDADE', 5, 'FRESAMENTO', 3, 'CENTRO DE USINAGEM 01', 1, '1899-12-30 01:00:00', '1899-12-30 01:00:00', 12, 12, 13, '13:00:00', '12:00:00', 0, 0, 5.5, NULL, 0, 0),
  (1, 109, 1, '109/001', 102, 102, 20, 'ACABAR CAVIDADE', 5, 'FRESAMENTO', 3, 'CENTRO DE USINAGEM 01', 1, '1899-12-30 00:30:00', '1899-12-30 00:30:00', 8.5, 8.5, 9, '09:00:00', '08:30:00', 0, 0, 0, NULL, 0, 0),
  (1, 109, 2, '109/002', 103, 103, 10, 'USINAR MACHO', 5, 'FRESAMENTO', 4, 'FRESADORA CONVENCIONAL', 1, '1899-12-30 01:00:00', '1899-12-30 01:00:00', 19, 19, 20, '20:00:00', '19:00:00', 0, 0, 0, NULL, 0, 0),
  (1, 109, 3, '109/003', 104, 104, 10, 'TORNEAR EXTRATORES', 4, 'TORNEAMENTO', 2, 'TORNO CNC 02', 1, '1899-12-30 00:30:00', '1899-12-30 00:30:00', 0.6875, 5.5, 6, '06:00:00', '00:41:15', 0, 0, 0, NULL, 0, 0),
  (1, 109, 4, '109/004', 105, 105, 10, 'TÊMPERA DAS PLACAS', 1, 'SERVIÇO DE TERCEIROS', NULL, NULL, 0, '1899-12-30 00:00:00', '1899-12-30 00:00:00', 3, 3, 3, '03:00:00', '03:00:00', 1, 0, 0, 1, 1, 1),
  (1, 109, 5, '109/005', 106, 106, 10, 'AJUSTAR FECHAMENTO', 7, 'MONTAGEM', 6, 'BANCADA DE MONTAGEM', 0, '1899-12-30 00:00:00', '1899-12-30 00:00:00', 12, 12, 12, '12:00:00', '12:00:00', 0, 0, 0, NULL, 0, 0),
  (1, 109, 5, '109/005', 107, 107, 20, 'INSPECIONAR MOLDE', 8, 'INSPEÇÃO', 7, 'MESA DE INSPEÇÃO', 0, '1899-12-30 00:00:00', '1899-12-30 00:00:00', 4, 4, 4, '04:00:00', '04:00:00', 0, 0, 0, NULL, 0, 0),
  (1, 109, 6, '109/006', 108, 108, 10, 'TRY-OUT NA INJETORA DO CLIENTE', 8, 'INSPEÇÃO', 7, 'MESA DE INSPEÇÃO', 0, '1899-12-30 00:00:00', '1899-12-30 00:00:00', 4, 4, 4, '04:00:00', '04:00:00', 0, 0, 0, NULL, 0, 0);
INSERT INTO TSERV_TE (COD_EMPRESA, COD_OS, COD_OS_AUX, AUT_, COD_OS_COMPLETO, N_SERVICO, POSICAO_DESENHO, COD_FORNECEDOR,
                      FORNECEDOR, ELABORADO_POR, DATA, DESCRICAO, QTDE_UN, QTDE, QTDE_RECEBIDA, UNIDADE, ENVIADO, RECEBIDO,
                      SOLICITADO, DESCRICAO_OS, COD_GRUPO_SERV_TER, GRUPO_SERV_TER, COD_SUB_GRU_SERV_TER, SUB_GRUPO_SERV_TER,
                      DT_PREVISTA_ENTREGA) VALUES
  (1, 109, 4, 1, '109/004', '109', '1', 7, 'TRATAMENTO TÉRMICO FÊNIX', 'ADMIN', datetime(zm_getdate(), '-1 days'),
   'Têmpera e revenimento das placas.', 1, 2, 0, 'PC', 0, 0, 1, 'TRATAMENTO TÉRMICO', 1, 'SERVIÇOS DE TERCEIROS', 2, 'TÊMPERA',
   datetime(zm_getdate(), '+2 days'));
-- outsourced requests in every state: besides the ones above (to send, sent, received a week ago), one sent by an
-- older editor that left RECEBIDO empty (it is still awaited) and one received long ago (listed only under "Todos")
INSERT INTO TSERV_TE (COD_EMPRESA, COD_OS, COD_OS_AUX, AUT_, COD_OS_COMPLETO, N_SERVICO, POSICAO_DESENHO, COD_FORNECEDOR,
                      FORNECEDOR, ELABORADO_POR, DATA, DESCRICAO, QTDE_UN, QTDE, QTDE_RECEBIDA, UNIDADE, ENVIADO, RECEBIDO,
                      SOLICITADO, DESCRICAO_OS, COD_GRUPO_SERV_TER, GRUPO_SERV_TER, COD_SUB_GRU_SERV_TER, SUB_GRUPO_SERV_TER,
                      DT_ENVIO, DT_PREVISTA_ENTREGA, DT_PREVISTA_RECEBIMENTO, DT_RECEBIMENTO, NF_ENVIO, NF_RECEBIMENTO) VALUES
  (1, 108, 1, 1, '108/001', '108', '1', 8, 'PINTURA ARCO-ÍRIS', 'ADMIN', datetime(zm_getdate(), '-4 days'),
   'Pintura eletrostática da carcaça.', 1, 8, 0, 'PC', 1, NULL, 1, 'CARCAÇA', 1, 'SERVIÇOS DE TERCEIROS', 3, 'PINTURA',
   datetime(zm_getdate(), '-2 days'), datetime(zm_getdate(), '-2 days'), datetime(zm_getdate(), '+4 days'), NULL, '1215', NULL),
  (1, 105, 1, 1, '105/001', '105', '1', 6, 'GALVANOPLASTIA ESTRELA', 'ADMIN', datetime(zm_getdate(), '-70 days'),
   'Zincagem das buchas.', 1, 50, 1, 'PC', 1, 1, 1, 'BUCHA', 1, 'SERVIÇOS DE TERCEIROS', 1, 'ZINCAGEM',
   datetime(zm_getdate(), '-60 days'), datetime(zm_getdate(), '-60 days'), datetime(zm_getdate(), '-48 days'),
   datetime(zm_getdate(), '-45 days'), '1102', 4410);
INSERT INTO TCTRL_PH (CODIGO, COD_EMPRESA, COD_OS, COD_OS_AUX, COD_BARR, COD_OS_COMPLETO, SUBTITULO, N_DESENHO,
                      POSICAO_DESENHO, FUNCIONARIO, DATA, INICIO, DATA_FIM, FIM, TOTAL_HS, MAQUINA, COD_MAQUINA,
                      TP_MAQUINA, COD_TP_MAQUINA, MOTIVO_PARADA, QTDE_PECA_CONFORME, QTDE_PECA_NAO_CONFORME, QTDETOTAL) VALUES
  (101, 1, 109, 1, '101', '109/001', 'PLACA CAVIDADE', 'DES-109', '1', 'OPERADOR ALFA', date(zm_getdate(), '-2 days') || ' 00:00:00',
   '07:00:00', date(zm_getdate(), '-2 days') || ' 00:00:00', '12:30:00', 5.5, 'CENTRO DE USINAGEM 01', 3, 'FRESAMENTO', 5, 0, 0, 0, 0);
INSERT INTO TKPI_OS (COD_EMPRESA, COD_OS, PCP_SERV_PERCENTUAL, PCP_SERV_HR_PREVISTA, PCP_SERV_HR_REALIZADA, PCP_SERV_HR_RESTANTES) VALUES
  (1, 109, 8, 71, 5.5, 65.5);
INSERT INTO TKPI_OS_AUX (COD_EMPRESA, COD_OS, COD_OS_AUX, PCP_OS_PERCENTUAL, PCP_OS_HR_PREVISTA, PCP_OS_HR_REALIZADA, PCP_OS_HR_RESTANTES) VALUES
  (1, 109, 1, 25, 22, 5.5, 16.5);

-- the dashboard's board: a long name in maintenance holding process 9, which the assembly bench
-- queues (so it is hidden there), a machine of the outsourced group and one that keeps its logs
-- open; neither of the last two is on the board
INSERT INTO TMAQUINA (COD_EMPRESA, CODIGO, NOME, COD_TP_MAQUINA, TIPO_MAQUINA, INATIVO, SENSORIZADA, IDZARVIK_SENSOR,
                      NAO_FECHAR_TODOS_APONTAME) VALUES
  (1, 9, 'CENTRO DE USINAGEM VERTICAL 5 EIXOS NOVO', 5, 'FRESAMENTO', 0, 1, 'SN-0003', 0),
  (1, 10, 'CABINE DE PINTURA EXTERNA', 1, 'SERVIÇO DE TERCEIROS', 0, 0, NULL, 0),
  (1, 11, 'BANCADA AUXILIAR', 7, 'MONTAGEM', 0, 0, NULL, 1);
INSERT INTO TAPONTA_ABERTO (CODIGO, COD_EMPRESA, COD_OS, COD_OS_AUX, COD_MAQUINA, COD_BARR, COD_TP_MAQUINA,
                            MOTIVO_PARADA, FUNCIONARIO, DATA, INICIO) VALUES
  (4, 1, 103, 2, 9, '9', 7, 1, 'OPERADOR ALFA', date(zm_getdate()) || ' 00:00:00', '07:30:00');
-- the service import: a second template (the flange's) and customers whose names share a start,
-- so that a typed "MÁQUINAS" asks which one is meant
INSERT INTO TCLIENTE (COD_EMPRESA, CODIGO, NOME, RAZAO_SOCIAL, PARCEIRO_CLIENTE, PARCEIRO_FORNECEDOR, INATIVO, COD_PAIS, PAIS) VALUES
  (1, 9, 'MÁQUINAS TRIÂNGULO SUL', 'MÁQUINAS TRIÂNGULO SUL LTDA', 1, 0, 0, '1058', 'BRASIL'),
  (1, 10, 'AGRÍCOLA', 'AGRÍCOLA COOPERATIVA', 1, 0, 0, '1058', 'BRASIL');
INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, CLIENTE, QTDE, DT_PREVISTA, DT_ENTRADA, COD_STATUS,
                 STATUS_SERVICO, PRIORIDADE, APROVADO, CONCLUIDO, CANCELADO, NAO_ENVIAR_PARA_PREACTOR,
                 INCLUIR_SERV_ESTATIST_DDO, COD_CONTROLE_ESTRUTURA, N_DESENHO, COD_PECAS) VALUES
  (1, 110, '110', 'ESTRUTURA PADRÃO FLANGE', 1, 'EMPRESA', 1, datetime(zm_getdate(), '+30 days'),
   datetime(zm_getdate(), '-100 days'), 1, 'EM ABERTO', 5, 0, 0, 0, 1, 0, 1, 'DES-FL', 'FL-PAD');
INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO, QTDE_UN, QTDE_PECAS, N_DESENHO,
                     POSICAO_DESENHO, REVISAO_DESENHO, DT_PREVISTA, TOTAL_HRS_PREVISTAS, PRJ_ID, PRJ_LABELCOLOR,
                     PRJ_TASKINDEXFIELD, CONCLUIDO) VALUES
  (1, 110, 1, '110/001', 'DISCO DO FLANGE', 1, 1, 'DES-FL', '1', 'A', datetime(zm_getdate(), '+30 days'), 2, 'A0000000000000000000000000001101', 65280, 0, 0),
  (1, 110, 2, '110/002', 'FURAÇÃO', 1, 1, 'DES-FL', '2', 'A', datetime(zm_getdate(), '+30 days'), 1, 'A0000000000000000000000000001102', 65280, 1, 0);
UPDATE TOS_AUX SET PREDECESSORAS = '0' WHERE COD_EMPRESA = 1 AND COD_OS = 110 AND CODIGO = 2;
INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_OS_COMPLETO, AUT_, CODIGO, SEQ, TAREFA_TITULO,
                      COD_TP_SERVICO, TIPOSERVICO, TEMPO_SETUP, TEMPO_SETUP_TIME, HR_ESTIMADAS_UNI, HR_ESTIMADAS,
                      TOTAL_HRS, TOTAL_HRS_TIME, ESTIMATIVA_TIME_UNI, TRAVAR_HR_TOTAL, FINALIZADO, HS_REALIZADAS) VALUES
  (1, 110, 1, '110/001', 111, 111, 10, 'TORNEAR DISCO', 4, 'TORNEAMENTO', '1899-12-30 00:30:00', '1899-12-30 00:30:00', 1.5, 2, 2, '02:00:00', '01:30:00', 0, 0, 0),
  (1, 110, 2, '110/002', 112, 112, 10, 'FURAR', 5, 'FRESAMENTO', '1899-12-30 00:15:00', '1899-12-30 00:15:00', 0.75, 1, 1, '01:00:00', '00:45:00', 0, 0, 0);
UPDATE TPRODUTO SET N_OS_ESTRUTURA = '110', OS_ESTRUTURA = 'ESTRUTURA PADRÃO FLANGE' WHERE COD_EMPRESA = 1 AND CODIGO = 2;
-- orders that share a drawing: the flange order made the template's drawing in revision B
UPDATE TOS_AUX SET N_DESENHO = 'DES-FL', REVISAO_DESENHO = 'B' WHERE COD_EMPRESA = 1 AND COD_OS_COMPLETO = '102/001';
