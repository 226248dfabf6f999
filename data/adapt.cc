Adaptation (CA3 cell): Ca from IL turns on IAHP and IC
 800 Run duration (ms)
   0 Holding current (nA)
  50 Stimulus start (ms)
 750 Stimulus end (ms)
   1 Stimulus current (nA)
 8.7 gNa (uS)
   0 gNap (uS)
4.35 gK (uS)
   0 gK2 (uS)
   0 gT (uS)
   0 gTs (uS)
   1 gL (uS)
1.45 gC (uS)
   0 gA (uS)
   0 gH (uS)
   0 gM (uS)
0.232 gAHP (uS)
0.01 gK leak (uS)
0.0038 gNa leak (uS)
 -65 Initial Vm (mV)
23.5 Temperature (C)
   0 IH shift (mV)
0.01 Ca removal 1/ms (<0: lin. IT)
   0 Plotter 0-4 (3: cc.plt)
   1 Store when dV exceeds (mV)
 0.5 Max step, store every (ms)
   5 Allowed change (%)
  14 Vm colour
  10 Current colour 1
  11 Current colour 2
  14 Gate 1 (mC)
  21 Gate 2 (mAHP)
  15 Gate 3 (mL)
  10 Gate 1 colour
  12 Gate 2 colour
  11 Gate 3 colour
  13 Calcium colour
   1 Background colour
   3 Method 1 Euler 2 2step 3 RK
scaling
   50  -100    40    40 mV Vm memb
    1    -1     1     1 nA Istim stim
    2    -2     0     0 nA Icap cap
    1     0     1     1 uM Ca pool
   25    -2     1     1 nA IC CaK
    1    -1     0     0 nA IH cat
    2    -2     0     0 nA IT Ca
    2    -2     0     0 nA IA trans
 0.05  -0.3     1     1 nA IL Ca
   20   -20     0     1 nA INa fast
    2    -2     0     0 nA IK2 slow
   20   -20     0     1 nA IK dr
    1    -1     0     0 nA IM musc
    1  -0.1     1     1 nA IAHP CaK
    1    -1     0     0 nA INap pers
    1    -1     0     0 nA ITs Ca
  0.2     0   1.5   1.5 1 gate value
  0.2     0     1     1 1 gate value
  0.2     0     0     0 1 gate value
