/*
 * Reads the settings row's ten additional-field slots into editor descriptions and builds the
 * services' search field list from them. ConfigurarCamposAdicionais walks slots 1 to 10, giving
 * each shown slot its kind and items, labelling the matching service column and appending that
 * column to pXCamposAdd. CamposPesquisaProjeto then joins that string after the fixed search
 * fields.
 */
#include "ProjetoCamposAdicionais.h"

#include "DataSet.h"
#include "Field.h"

#include <QRegularExpression>

namespace {

// Gives an empty string for a missing field as well as for a null one.
QString texto(const mv::data::DataSet& ds, const QString& nome)
{
    const mv::data::Field* f = ds.findField(nome);
    return f && !f->isNull() ? f->asString() : QString();
}

// Makes an SQL string literal by doubling single quotes, so D'AVILA becomes 'D''AVILA'.
QString quotado(QString valor)
{
    valor.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + valor + QLatin1Char('\'');
}

} // namespace

QList<TCampoAdicional> ConfigurarCamposAdicionais(mv::data::DataSet& pCfg, mv::data::DataSet* pReferencias,
                                                  mv::data::DataSet* pServico, QString& pXCamposAdd)
{
    QList<TCampoAdicional> campos;
    // The string is cleared first, so an inactive or empty settings set yields no fields and an
    // empty string.
    pXCamposAdd.clear();
    if (!pCfg.active() || pCfg.isEmpty())
        return campos;
    for (int n = 1; n <= 10; ++n) {
        TCampoAdicional c;
        c.Numero = n;
        c.Coluna = QStringLiteral("CAMPO_ADICIONAL%1").arg(n);
        c.Titulo = texto(pCfg, c.Coluna).trimmed();
        const mv::data::Field* tipo = pCfg.findField(QStringLiteral("TIPO_CAMPO_ADICIONAL%1").arg(n));
        if (c.Titulo.isEmpty() || !tipo || tipo->isNull())
            continue;
        const int t = tipo->asInteger();
        if (t == 3 || t == -1)
            continue;
        // The column is added before its kind is looked at, so every shown field is searchable
        // whatever its type.
        pXCamposAdd += c.Coluna + QLatin1Char(',');
        const QString lista = texto(pCfg, c.Coluna + QStringLiteral("_LISTA"));
        if (t == 0) {
            c.Tipo = TCampoAdicional::Texto;
        } else if (t == 1) {
            c.Tipo = TCampoAdicional::Lista;
            // Any line-break style splits the setting, and lines are trimmed with blank ones
            // dropped, so "A", an empty line and " B" give the items A and B.
            for (const QString& linha : lista.trimmed().split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
                if (!linha.trimmed().isEmpty())
                    c.Itens << linha.trimmed();
        } else {
            // Any type other than 0, 1, 3 or -1 is treated as a reference.
            c.Tipo = TCampoAdicional::Referencia;
            if (pReferencias) {
                if (!pReferencias->active())
                    pReferencias->open();
                const QString grupo = lista.trimmed();
                // The filter is cleared first so a group set for an earlier field does not linger.
                // An empty group lists every reference, and the filter is cleared again after
                // reading.
                pReferencias->setFiltered(false);
                if (!grupo.isEmpty()) {
                    pReferencias->setFilter(QStringLiteral("NOME_GRUPO=") + quotado(grupo));
                    pReferencias->setFiltered(true);
                }
                for (pReferencias->first(); !pReferencias->eof(); pReferencias->next())
                    c.Itens << texto(*pReferencias, QStringLiteral("NOME_REFERENCIA"));
                pReferencias->setFiltered(false);
            }
        }
        if (pServico)
            if (mv::data::Field* f = pServico->findField(c.Coluna))
                f->setDisplayLabel(c.Titulo);
        campos << c;
    }
    return campos;
}

QString CamposPesquisaProjeto(const QString& pXCamposAdd)
{
    QString campos = QStringLiteral("N_OS,TITULO,DT_ENTRADA,DT_PREVISTA,PRIORIDADE,COD_CLIENTE,CLIENTE,STATUS_SERVICO,QTDE,")
        + pXCamposAdd;
    campos = campos.trimmed();
    // Strips any trailing commas. An empty pXCamposAdd ends the list at QTDE, and
    // "CAMPO_ADICIONAL2," ends it at CAMPO_ADICIONAL2.
    while (campos.endsWith(QLatin1Char(',')))
        campos = campos.left(campos.size() - 1).trimmed();
    return campos;
}
