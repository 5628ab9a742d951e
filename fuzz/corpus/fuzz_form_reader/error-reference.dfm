object FuzzForm: TFuzzForm
  ActiveControl = Nobody
  object PickChar1: TPickChar
  end
end
