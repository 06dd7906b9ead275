/*
 * Lists the fields a task line may show and converts between the stored line, where each field
 * appears as a bracketed code after its label, and grid rows of label and field description.
 * CarregarGridLinhaTarefa turns codes into descriptions by exact match against the list, and
 * MontarLinhaTarefa turns descriptions back into codes. Both keep unmatched text as it is, so a
 * line that is read and rebuilt keeps its unknown codes.
 */
#include "ConfiguracaoLinhaTarefa.h"

const QList<TCampoTarefa>& CamposTarefaOS()
{
    // Built once, on the first call: 16 fixed fields followed by ten OS fields and ten service
    // fields, 36 in all.
    static const QList<TCampoTarefa> campos = [] {
        QList<TCampoTarefa> c = {
            {QStringLiteral("OS_CODIGO"), QStringLiteral("CÓDIGO COMPLETO OS")},
            {QStringLiteral("OS_TITULO"), QStringLiteral("TÍTULO SERVIÇO")},
            {QStringLiteral("OS_SUBTITULO"), QStringLiteral("DESCRIÇÃO OS")},
            {QStringLiteral("OS_QTDE"), QStringLiteral("QUANTIDADE OS")},
            {QStringLiteral("OS_DESENHO"), QStringLiteral("DESENHO OS")},
            {QStringLiteral("OP_NUMERO"), QStringLiteral("NÚMERO PROC. PRODUTIVO")},
            {QStringLiteral("OP_CODIGO"), QStringLiteral("SEQ. PROC. PRODUTIVO")},
            {QStringLiteral("OP_DESCRICAO"), QStringLiteral("GRUPO RECURSO")},
            {QStringLiteral("OP_TEMPO_SETUP"), QStringLiteral("TEMPO SETUP P.P.")},
            {QStringLiteral("OP_TEMPO_UNITARIO"), QStringLiteral("TEMPO UNITARIO P.P.")},
            {QStringLiteral("OP_TEMPO_TOTAL"), QStringLiteral("TEMPO TOTAL P.P.")},
            {QStringLiteral("APT_PRI_DATA"), QStringLiteral("DT INÍCIO PREVISTO")},
            {QStringLiteral("APT_ANT_DATA"), QStringLiteral("DT CONC. APONT. ANTERIOR")},
            {QStringLiteral("APT_ANT_MAQUINA"), QStringLiteral("MAQUINA P.P. ANTERIOR")},
            {QStringLiteral("MAQUINA_TRAVADA"), QStringLiteral("MAQUINA TRAVADA")},
            {QStringLiteral("TAREFA_SEQUENCIA"), QStringLiteral("POSIÇÃO P.P. NA FILA")},
        };
        // Numbered 1 to 10; for example OS_CAMPO_ADICIONAL_3 gets the description 'CAMPO ADICIONAL
        // OS 3'.
        for (int i = 1; i <= 10; ++i)
            c.append({QStringLiteral("OS_CAMPO_ADICIONAL_%1").arg(i), QStringLiteral("CAMPO ADICIONAL OS %1").arg(i)});
        for (int i = 1; i <= 10; ++i)
            c.append({QStringLiteral("SERVICO_CAMPO_ADICIONAL_%1").arg(i), QStringLiteral("CAMPO ADICIONAL SERVIÇO %1").arg(i)});
        return c;
    }();
    return campos;
}

QList<TItemLinhaTarefa> CarregarGridLinhaTarefa(const QString& pLinha, const QList<TCampoTarefa>& pCampos)
{
    QList<TItemLinhaTarefa> itens;
    const QString s = pLinha.trimmed();
    qsizetype pos = 0;
    while (true) {
        const qsizetype abre = s.indexOf(QLatin1Char('['), pos);
        if (abre < 0)
            break;
        // An '[' with no later ']' ends parsing, and that bracket and all text after it are
        // dropped.
        const qsizetype fecha = s.indexOf(QLatin1Char(']'), abre + 1);
        if (fecha < 0)
            break;
        // Example: 'OS [OS_CODIGO] Qtd [OS_QTDE]' gives the rows ('OS', 'CÓDIGO COMPLETO OS') and
        // ('Qtd', 'QUANTIDADE OS').
        const QString codigo = s.mid(abre + 1, fecha - abre - 1).trimmed();
        QString valor = codigo;
        for (const TCampoTarefa& c : pCampos)
            if (c.campo == codigo) {
                valor = c.descricao;
                break;
            }
        // The label is the trimmed text since the previous ']', and it may be empty.
        itens.append({s.mid(pos, abre - pos).trimmed(), valor});
        pos = fecha + 1;
    }
    return itens;
}

TLinhaMontada MontarLinhaTarefa(const QList<TItemLinhaTarefa>& pItens, bool pValidar, const QList<TCampoTarefa>& pCampos)
{
    QString linha;
    for (const TItemLinhaTarefa& item : pItens) {
        const QString descricao = item.DESCRICAO.trimmed();
        const QString valor = item.VALOR.trimmed();
        if (descricao.isEmpty() || valor.isEmpty()) {
            if (pValidar)
                return {std::nullopt, QStringLiteral("A descrição ou valor não podem ser vazios")};
            continue;
        }
        // a value that is no field's description is kept as its own code
        QString codigo = valor;
        for (const TCampoTarefa& c : pCampos)
            if (c.descricao == valor) {
                codigo = c.campo;
                break;
            }
        // Each row adds 'label [code] ' and the final trim removes the last space; the row ('OS',
        // 'CÓDIGO COMPLETO OS') gives 'OS [OS_CODIGO]'.
        linha += descricao + QStringLiteral(" [") + codigo + QStringLiteral("] ");
    }
    linha = linha.trimmed();
    // The limit is checked after trimming; without validation an over-long line still gives no
    // line, but with an empty reason.
    if (linha.size() > TamanhoLinhaTarefa)
        return {std::nullopt, pValidar ? QStringLiteral("A linha não pode ter mais de 250 caracteres") : QString()};
    return {linha, QString()};
}
