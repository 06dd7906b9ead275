#pragma once
// The shifts: a machine or employee shift with its productive intervals for each weekday, each
// day typed in a grid on its own tab. Every save checks the seven days for overlapping or
// reversed intervals; Monday can be copied to the working days or to the whole week before the
// save; a shift that machines, exception days or employees use is never deleted.

#include "DBEdit.h"
#include "DBRadioGroup.h"
#include "UFMDBMdiChild.h"

#include <QList>
#include <QPair>
#include <QTime>
#include <array>
#include <optional>

class QLabel;
class TMvGrid;

/// True when some interval of one day overlaps another (identical ones included) or ends
/// before it starts; intervals that only touch pass. Times compare by time of day.
bool VerificarSobreposicao(const QList<QPair<QTime, QTime>>& pIntervalos);

class TFMTurnoMaquina : public TFMDBMdiChild {
    Q_OBJECT
public:
    explicit TFMTurnoMaquina(QWidget* AOwner = nullptr);

    /// The day names of the overlap message, by DIA_SEMANA (1 = Sunday).
    static QString NomeDia(int pDiaSemana);

    /// cdsTURNOMQDET_DOM ... _SAB, by DIA_SEMANA - 1.
    std::array<TMvClientDataSet*, 7> cdsDias{};
    std::array<mv::data::DataSource*, 7> dscDias{};
    std::array<TMvGrid*, 7> grdDias{};

    mv::DBEdit* edtCodigo;
    mv::DBEdit* edtDescricao;
    mv::DBRadioGroup* rgpControleTurno;
    mv::LayoutGroup* grpDias;
    QLabel* lblObservacao;

    QAction* acnCopiarTurnoTodosDias = nullptr;
    QAction* acnCopiarTurnoDiasUteis = nullptr;
    QAction* acnDiaExcecao = nullptr;
    mv::RibbonBar* barTurno = nullptr;

    /// The day's dataset, by DIA_SEMANA.
    TMvClientDataSet* Dia(int pDiaSemana) const { return cdsDias.at(pDiaSemana - 1); }

    /// Replaces the destination's intervals with the origin's (client rows only).
    void CopiarTurno(TMvClientDataSet* pCdsTurnoOrigem, TMvClientDataSet* pCdsTurnoDestino);
    /// Raises the overlap message of the first faulty day, Sunday first.
    void ValidarTurnos();
    /// How many records use the shift; nullopt when the server could not tell (already shown).
    std::optional<qint64> ContarTurnosAssociados(int pCodigo);

    void Excluir(const QString& pMensagem) override;
    void AtualizarEstadoAcoes() override;
    void CamposPesquisa(QString& pCampos) override { pCampos = QStringLiteral(" CODIGO, DESCRICAO"); }
    void TituloPesquisa(QString& pTitulo) override { pTitulo = QStringLiteral("Turnos"); }

private:
    void CopiarSegunda(const QList<int>& pDestinos, const QString& pPergunta);
};
