#include "startup.h"

#include "loader.h"

std::unique_ptr<Form1> startTavelin() {
    auto form = std::make_unique<Form1>();
    wireHandlers(*form);
    Form_Load(*form);
    form->centerOnScreen();
    form->show();
    return form;
}

void wireHandlers(Form1&) {}
