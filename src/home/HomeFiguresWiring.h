// The home strip's figures from the areas that compute them: account
// balances, the persons' balance index and the profit and loss report's
// result of the month.
#pragma once

#include "home/HomePage.h"

HomeServices standardHomeServices();
// Installs the backups the account part and the storage switch ask for;
// once is enough, later calls change nothing.
void installBackupServices();
