#include "pages/v2/knowledge_home_page.h"

KnowledgeHomePage::KnowledgeHomePage(QWidget* parent) : UnavailablePage(QStringLiteral("Knowledge Base"), true, parent) {}
