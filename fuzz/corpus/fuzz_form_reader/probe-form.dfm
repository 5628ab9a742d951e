object ProbeForm: TFuzzForm
  Caption = #26085'-'#26412
  object Probe1: TProbe
    Value = 7
    OnClick = Clicked
  end
end
