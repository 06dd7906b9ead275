/*
 * Shows the editing form of the current process: a resource group, a resource and two times, all
 * bound to the process data source. The resource list is a private clone of the editor's resource
 * cursor. It is filtered to the active resources of the process's group and re-filtered when the
 * process row, its data set, its open state or its group field change. The clone is rebuilt
 * whenever the editor's list reopens. Focus, a click or a key on any of the four controls puts the
 * process row into edit when PodeEditar allows it.
 */
#include "ProjetoPainelProcesso.h"

#include "DBEdit.h"
#include "DBLookupComboBox.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"
#include "Guard.h"
#include "ProjetoController.h"
#include "ProjetoEtapas.h"

#include <QFormLayout>

// The group list reads the caller's data set directly, while the resources go through a cursor
// owned by this widget.
TPainelProcesso::TPainelProcesso(mv::data::DataSource& processo, mv::data::DataSet& grupos, mv::data::DataSet& recursos,
                                 QWidget* parent)
    : QWidget(parent), m_processo(&processo), m_recursosEditor(&recursos), m_recursos(new mv::data::DataSet(this)),
      m_fonteGrupos(new mv::data::DataSource(&grupos, this)), m_fonteRecursos(new mv::data::DataSource(m_recursos, this))
{
    setObjectName(QStringLiteral("pnlProcesso"));
    auto* form = new QFormLayout(this);
    form->setContentsMargins(4, 4, 4, 4);

    cbGrupoRecurso = new mv::DBLookupComboBox(this);
    cbGrupoRecurso->setObjectName(QStringLiteral("cbGrupoRecurso"));
    cbGrupoRecurso->setListSource(m_fonteGrupos);
    cbGrupoRecurso->setKeyField(QStringLiteral("CODIGO"));
    cbGrupoRecurso->setListFields(QStringLiteral("TIPO"));
    cbGrupoRecurso->setDataSource(&processo);
    cbGrupoRecurso->setDataField(QStringLiteral("COD_TP_SERVICO"));
    form->addRow(QStringLiteral("Grupo de recurso"), cbGrupoRecurso);

    cbRecurso = new mv::DBLookupComboBox(this);
    cbRecurso->setObjectName(QStringLiteral("cbRecurso"));
    cbRecurso->setListSource(m_fonteRecursos);
    cbRecurso->setKeyField(QStringLiteral("CODIGO"));
    cbRecurso->setListFields(QStringLiteral("NOME"));
    cbRecurso->setDataSource(&processo);
    cbRecurso->setDataField(QStringLiteral("COD_MAQUINA"));
    form->addRow(QStringLiteral("Recurso"), cbRecurso);

    // Both time fields use the same input mask from MascaraTempoSetup.
    auto tempo = [&](const char* nome, const char* campo) {
        auto* e = new mv::DBEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setInputMask(MascaraTempoSetup());
        e->setDataSource(&processo);
        e->setDataField(QString::fromLatin1(campo));
        return e;
    };
    edtTempoSetup = tempo("edtTempoSetup", "TEMPO_SETUP");
    form->addRow(QStringLiteral("Tempo de setup"), edtTempoSetup);
    edtTempoOperacao = tempo("edtTempoOperacao", "HR_ESTIMADAS_UNI");
    form->addRow(QStringLiteral("Tempo de operação"), edtTempoOperacao);

    for (QWidget* w : {static_cast<QWidget*>(cbGrupoRecurso), static_cast<QWidget*>(cbRecurso),
                       static_cast<QWidget*>(edtTempoSetup), static_cast<QWidget*>(edtTempoOperacao)})
        w->installEventFilter(this);

    // The resource list is read again after every open of the editor's list (each save).
    AdicionarEvento(recursos.events.afterOpen, [this](mv::data::DataSet&) { abrirRecursos(); });
    connect(&processo, &mv::data::DataSource::scrolled, this, &TPainelProcesso::filtrarRecursos);
    connect(&processo, &mv::data::DataSource::dataSetChanged, this, &TPainelProcesso::filtrarRecursos);
    connect(&processo, &mv::data::DataSource::activeChanged, this, &TPainelProcesso::filtrarRecursos);
    // A null field means the whole record changed. Of single fields, only a change of group
    // re-filters the resources.
    connect(&processo, &mv::data::DataSource::recordChanged, this, [this](mv::data::Field* f) {
        if (!f || f->fieldName() == QLatin1String("COD_TP_SERVICO"))
            filtrarRecursos();
    });
    // Does nothing when the editor's list is not open yet; the afterOpen hook then builds the
    // clone later.
    abrirRecursos();
}

TPainelProcesso::~TPainelProcesso()
{
    // The views go before the cursor they read.
    m_fonteRecursos->setDataSet(nullptr);
}

// Nothing is consumed: the event always continues to the base filter. The row is put into edit
// only when it exists, is not already editing and PodeEditar is set and returns true.
bool TPainelProcesso::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) {
        mv::data::DataSet* p = m_processo ? m_processo->dataSet() : nullptr;
        if (p && p->active() && !p->isEmpty() && !mv::data::isEditing(p->state()) && PodeEditar && PodeEditar())
            mv::runGuarded([p] { p->edit(); });
    }
    return QWidget::eventFilter(watched, event);
}

void TPainelProcesso::abrirRecursos()
{
    if (!m_recursosEditor || !m_recursosEditor->active())
        return;
    // The views are detached while the cursor is rebuilt and reattached after, then the group
    // filter is applied to the new cursor.
    m_fonteRecursos->setDataSet(nullptr);
    m_recursos->cloneCursor(*m_recursosEditor);
    m_fonteRecursos->setDataSet(m_recursos);
    filtrarRecursos();
}

// For group 3 the filter is "INATIVO = 0 and COD_TP_MAQUINA = 3". With no process, a closed one or
// a null group the code is -1, so only resources typed -1 would show. An identical filter already
// in force is not set again, so scrolling within one group does not re-filter.
void TPainelProcesso::filtrarRecursos()
{
    if (!m_recursos->active())
        return;
    mv::data::DataSet* p = m_processo ? m_processo->dataSet() : nullptr;
    const mv::data::Field* grupo = p && p->active() ? p->findField(u"COD_TP_SERVICO") : nullptr;
    const int codigo = grupo && !grupo->isNull() ? grupo->asInteger() : -1;
    const QString filtro = QStringLiteral("INATIVO = 0 and COD_TP_MAQUINA = %1").arg(codigo);
    if (m_recursos->filter() == filtro && m_recursos->filtered())
        return;
    m_recursos->setFilter(filtro);
    m_recursos->setFiltered(true);
}
