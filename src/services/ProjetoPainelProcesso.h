#pragma once
// The "Processo" panel beside the process grid, for a process outside group 1: its resource
// group, its resource (the resources that serve that group) and its setup and operation times.
// It only binds views; the rules are TProjetoEtapas's.

#include <QPointer>
#include <QWidget>
#include <functional>

namespace mv {
class DBEdit;
class DBLookupComboBox;
namespace data {
class DataSet;
class DataSource;
} // namespace data
} // namespace mv

class TPainelProcesso : public QWidget {
    Q_OBJECT
public:
    /// `grupos` and `recursos` are the editor's lists; the resource box reads a cursor of its own
    /// over `recursos`, so the grid's list keeps its filter.
    TPainelProcesso(mv::data::DataSource& processo, mv::data::DataSet& grupos, mv::data::DataSet& recursos,
                    QWidget* parent = nullptr);
    ~TPainelProcesso() override;

    mv::DBLookupComboBox* cbGrupoRecurso;
    mv::DBLookupComboBox* cbRecurso;
    mv::DBEdit* edtTempoSetup;
    mv::DBEdit* edtTempoOperacao;

    /// The service is being edited: entering a box puts the process in edit state.
    std::function<bool()> PodeEditar;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The resource list follows the group of the current process.
    void filtrarRecursos();
    void abrirRecursos();

    QPointer<mv::data::DataSource> m_processo;
    QPointer<mv::data::DataSet> m_recursosEditor;
    mv::data::DataSet* m_recursos;
    mv::data::DataSource* m_fonteGrupos;
    mv::data::DataSource* m_fonteRecursos;
};
