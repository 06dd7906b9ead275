#pragma once
// Record windows as their tests drive them: opened as the program opens them, and the state of
// their record actions in one word.

#include "Form.h"

#include <QString>
#include <memory>

class TFMDBMdiChild;

/// Opens a window of class T in both construction phases, shown, not freed on close.
template <class T>
std::unique_ptr<T> abrirJanela()
{
    std::unique_ptr<T> f(mv::createForm<T>());
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->show();
    return f;
}

/// The enabled (E), disabled (d) or hidden (h) state of the record actions, in the order Novo,
/// Editar, Excluir, Duplicar, Gravar, Cancelar, Anterior, Posterior, Último, Atualizar,
/// Pesquisar, Sair.
QString estadosAcoes(TFMDBMdiChild& f);
