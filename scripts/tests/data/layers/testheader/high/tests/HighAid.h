#pragma once
int HighAid();
