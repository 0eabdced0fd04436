// The demo as assistive technology sees it, shared by the accessible
// tree's tests and the screen-reader bridges' own: the main window's
// children and each scenario's dialog, as outlines "role 'name'" with the
// children in brackets.
#pragma once

#include <string>

namespace demotest {

inline const std::string kMainChildren =
    "label 'Tovik Sistemas - 2025', label 'contato@tovik.com.br', label 'Lumora', "
    "button 'Warning', button 'Error', button 'Information', button 'Confirmation', button "
    "'Custom'";

struct TScenarioTree {
  std::u16string Button;  // the main window's button that opens it
  std::string Dialog;     // its outline
  std::u16string Message;
};

inline const TScenarioTree kScenarioTrees[] = {
    {u"Warning",
     "alert 'Aviso' [image 'Aviso', label 'Atenção!\r\nAproveite agora !!', button 'OK']",
     u"Atenção!\r\nAproveite agora !!"},
    {u"Error",
     "alert 'Erro' [image 'Erro', label 'Falha no processamento!\r\nVocê perdeu a oprtunidade!', "
     "button 'OK']",
     u"Falha no processamento!\r\nVocê perdeu a oprtunidade!"},
    {u"Information",
     "alert 'Informação' [image 'Informação', label 'Que incrível!!\r\nVoçê coseguiu !! Agora "
     "pode usar "
     "esse Dialog em seus projetos!!', button 'OK']",
     u"Que incrível!!\r\nVoçê coseguiu !! Agora pode usar esse Dialog em seus projetos!!"},
    {u"Confirmation",
     "dialog 'Confirmação' [image 'Confirmação', label 'voçê vai perder essa oportunidade?', "
     "button 'Não', button 'Sim']",
     u"voçê vai perder essa oportunidade?"},
    {u"Custom",
     "dialog 'Mensagem' [image 'Mensagem', label 'voçê vai perder essa oportunidade?', "
     "button 'Cancelar', button 'Não', button 'Sim']",
     u"voçê vai perder essa oportunidade?"},
};

}  // namespace demotest
