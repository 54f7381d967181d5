#pragma once
int Aid();
