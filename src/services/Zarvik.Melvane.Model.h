#pragma once
// The model's transfer classes: objects the server sends in the JSON marshalling form
// (docs/formats-json.md). TPRO_PRO is one production process as the drawing composition import
// receives it.

#include "Zarvik.JSon.h"

#include <QDateTime>
#include <QString>

class TClasseBase : public TJSonMarshallable {
public:
    void DefineFields(TJSonFields&) override {}
};

/// One production process. Times: FTempoSetup is a fraction of a day, like TEMPO_SETUP; the
/// operation, total and realised times are decimal hours.
class TPRO_PRO : public TClasseBase {
public:
    static inline const QString NomeQualificado = QStringLiteral("Zarvik.Melvane.Model.TPRO_PRO");

    QString QualifiedClassName() const override { return NomeQualificado; }
    void DefineFields(TJSonFields& f) override;

    int CodEmpresa() const { return FCodEmpresa; }
    int CodOs() const { return FCodOs; }
    int CodOsAux() const { return FCodOsAux; }
    int Codigo() const { return FCodigo; }
    int Seq() const { return FSeq; }
    const QString& Obs() const { return FObs; }
    int CodGrupoRecurso() const { return FCodGrupoRecurso; }
    const QString& GrupoRecurso() const { return FGrupoRecurso; }
    int CodRecurso() const { return FCodRecurso; }
    const QString& Recurso() const { return FRecurso; }
    double TempoSetup() const { return FTempoSetup; }
    double TempoProcesso() const { return FTempoProcesso; }
    double TempoTotal() const { return FTempoTotal; }
    const QString& TarefaTitulo() const { return FTarefaTitulo; }
    int Finalizado() const { return FFinalizado; }
    const QDateTime& DtInicioPrevisto() const { return FDtInicioPrevisto; }
    const QDateTime& DtTerminoPrevisto() const { return FDtTerminoPrevisto; }
    int TravarHrTotal() const { return FTravarHrTotal; }
    double TempoRealizado() const { return FTempoRealizado; }
    const QString& CodServTerceiro() const { return FCodServTerceiro; }
    const QString& Cod_Fornecedor() const { return FCod_Fornecedor; }
    const QString& Fornecedor() const { return FFornecedor; }

private:
    int FCodEmpresa = 0;
    int FCodOs = 0;
    int FCodOsAux = 0;
    int FCodigo = 0;
    int FSeq = 0;
    int FCodGrupoRecurso = 0;
    QString FGrupoRecurso;
    int FCodRecurso = 0;
    QString FRecurso;
    double FTempoSetup = 0;
    double FTempoProcesso = 0;
    double FTempoTotal = 0;
    QString FObs;
    QString FTarefaTitulo;
    int FFinalizado = 0;
    QDateTime FDtTerminoPrevisto;
    QDateTime FDtInicioPrevisto;
    int FTravarHrTotal = 0;
    double FTempoRealizado = 0;
    QString FCodServTerceiro;
    QString FCod_Fornecedor;
    QString FFornecedor;
};

/// Lets the unmarshaller create the model's classes; safe to call more than once.
void RegistrarClassesModelo();

/// The three JSON routines for processes: a JSON array text, a parsed array, one object. Text
/// that is not JSON raises EConvertError; an element that is not a TPRO_PRO object raises and
/// no list is returned.
std::vector<std::unique_ptr<TPRO_PRO>> JSonArrayStringToObjectList(const QString& pTexto);
std::vector<std::unique_ptr<TPRO_PRO>> JSonArrayToObjectList(const std::optional<QJsonArray>& pArray);
std::unique_ptr<TPRO_PRO> JSonObjectToObject(const std::optional<QJsonObject>& pObjeto);
