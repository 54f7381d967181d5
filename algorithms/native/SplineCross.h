#pragma once
// The general classes of the spline crossing-point library: a Nelder-Mead simplex minimiser over a virtual
// objective, and a solver of small dense linear systems that refuses badly conditioned ones.

#include <vector>

class CNelderMead {
public:
    CNelderMead(int n, double Tolerance, int MaxIterations, int MaxEvaluations);
    CNelderMead(const CNelderMead& other);
    CNelderMead& operator=(const CNelderMead& other);
    virtual ~CNelderMead();
    virtual double Objective(const double* x) = 0;

    // A regular simplex of edge 1 with the start point as its first vertex; every vertex evaluated.
    void InitializeSimplex(const double* start);
    // Minimises from the simplex; the best vertex, and its value when asked.
    void NMMinimize(double* best, double* value = nullptr);
    void Reset();
    int Iterations() const { return FIterations; }
    int Evaluations() const { return FEvaluations; }

private:
    double Counted(const double* x);
    int FN;
    double FTolerance;
    int FMaxIterations, FMaxEvaluations;
    std::vector<double> FSimplex, FValues, FCentroid, FReflection, FExpansion, FContraction;
    int FBest = 0, FSecondWorst = 0, FWorst = 0;
    int FIterations = 0, FEvaluations = 0;
};

class CLinEqSolver {
public:
    explicit CLinEqSolver(long n);
    CLinEqSolver(const CLinEqSolver& other) = default;
    CLinEqSolver& operator=(const CLinEqSolver& other) = default;
    ~CLinEqSolver();
    // A (n x n, column order) x = b; x all zeros when the reciprocal condition estimate is below 1e-7. True
    // when the last LAPACK call reported no error.
    bool SolveSystem(const double* A, const double* b, double* x);
    double Norm() const { return FNorm; }
    double RCond() const { return FRCond; }

private:
    long FN;
    std::vector<double> FMatrix, FWork;
    double FNorm = 0, FRCond = 0;
};
