#pragma once
// The fourth line of a terminal's task ("OS [OS_CODIGO] Qtd [OS_QTDE] "): the fields it can show,
// the line read into rows of description and field, and the rows built back into the line. A
// field is matched by its exact code or description; a text that names none stands for itself.

#include <QList>
#include <QString>
#include <optional>

/// A field a task line can show: its code and its description.
struct TCampoTarefa {
    QString campo;
    QString descricao;
};

/// A row of the task-line grid: the free description and the field's description.
struct TItemLinhaTarefa {
    QString DESCRICAO;
    QString VALOR;
    bool operator==(const TItemLinhaTarefa&) const = default;
};

/// What the build gives: the new line, or nothing (the stored one stays) with the reason when
/// the build was validated.
struct TLinhaMontada {
    std::optional<QString> Linha;
    QString Erro;
};

inline constexpr int TamanhoLinhaTarefa = 250;

/// The 36 fields of MemTbCamposAdicOS, in order.
const QList<TCampoTarefa>& CamposTarefaOS();

/// The rows of `pLinha`: for each "[code]", the text before it and the description of the field
/// whose code it is (the code itself when none); text after the last "]" is ignored.
QList<TItemLinhaTarefa> CarregarGridLinhaTarefa(const QString& pLinha, const QList<TCampoTarefa>& pCampos = CamposTarefaOS());

/// The line of `pItens`. Validated, a row without description or value or a line over 250
/// characters gives no line and the reason; otherwise such rows are skipped and a line too long
/// gives no line.
TLinhaMontada MontarLinhaTarefa(const QList<TItemLinhaTarefa>& pItens, bool pValidar,
                                const QList<TCampoTarefa>& pCampos = CamposTarefaOS());
