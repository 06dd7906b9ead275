SELECT * FROM TINI WHERE sessao LIKE 'SERVIDOR%' AND chave = 'intervalo_ddo'
